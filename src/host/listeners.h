// What hophost opens before its loop runs, besides the extension socket and the signal
// descriptor (common/signal_fd.h): enough descriptors for its users, and the TCP listener.
#pragma once
#include <string>

namespace hop {

// Raises the descriptor limit to `need` if the hard limit allows; the error text, or empty.
std::string ReserveDescriptors(int need, int maxUsers);

struct TcpListener {
  int fd = -1;
  int port = 0;       // the port bound (the one picked for port 0)
  std::string error;  // set when fd is -1
};
// A non-blocking listening socket on an IPv4 address.
TcpListener ListenTcp(const std::string& address, int port);

}  // namespace hop
