/*
 * Raises the soft descriptor limit as far as the hard one allows, and binds the IPv4 listener.
 * Both report failure as text, and the caller owns the listening descriptor only on success.
 */
#include "host/listeners.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace hop {

// Every user and extension connection holds a descriptor; they must all fit, or accept would
// fail (and poll report the listener ready) for ever.
std::string ReserveDescriptors(int need, int maxUsers) {
  rlimit files{};
  rlim_t want = static_cast<rlim_t>(need);
  if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur >= want) return {};
  // With need 5000, a soft limit of 1024 and a hard one of 4096, this asks for 4096; that is still
  // short, so the error names 4096.
  files.rlim_cur = std::min(want, files.rlim_max);
  setrlimit(RLIMIT_NOFILE, &files);
  if (files.rlim_cur >= want) return {};
  return "--max-users " + std::to_string(maxUsers) + " needs " + std::to_string(need) +
         " file descriptors; the limit is " + std::to_string(files.rlim_max);
}

TcpListener ListenTcp(const std::string& address, int port) {
  TcpListener l;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1) {
    l.error = "not an IPv4 address: " + address;
    return l;
  }
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  int one = 1;
  // Lets a restarted host bind while old connections on the port linger in TIME_WAIT.
  if (fd >= 0) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(fd, 64) != 0) {
    // The text is built before close, which may change errno.
    l.error = address + ":" + std::to_string(port) + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    return l;
  }
  socklen_t len = sizeof addr;
  // Replaces the requested port in addr, which may be 0, with the bound one.
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  l.fd = fd;
  l.port = ntohs(addr.sin_port);
  return l;
}

}  // namespace hop
