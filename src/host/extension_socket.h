// The extension socket that resident programs register on: created with mode 0600; a socket
// file left by a host that is gone is replaced, anything else is refused. The default socket
// lives in a private directory of the host's user.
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

// Creates the private socket directory (mode 0700) unless it exists; the reason it may not be
// used (see CheckPrivateSocketDir), or empty.
std::string MakePrivateSocketDir(const std::string& dir);

// In the private socket directory when `path` is the default socket there, which is created
// first and must pass its checks.
ListeningSocket ListenExtensionSocket(const std::string& path);
// Removes the socket file, but only when it is still the one we created.
void RemoveExtensionSocket(const std::string& path, const ListeningSocket& s);

}  // namespace hop
