// The extension socket that resident programs register on: created with mode 0600; a socket
// file left by a host that is gone is replaced, anything else is refused.
#pragma once
#include <sys/types.h>

#include <string>

namespace hop {

struct ListeningSocket {
  int fd = -1;
  std::string error;  // set when fd is -1
  dev_t dev = 0;      // identity of the socket file we created
  ino_t ino = 0;
};

ListeningSocket ListenExtensionSocket(const std::string& path);
// Removes the socket file, but only when it is still the one we created.
void RemoveExtensionSocket(const std::string& path, const ListeningSocket& s);

}  // namespace hop
