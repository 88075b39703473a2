#include "host/extension_socket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/host_socket.h"

namespace hop {

std::string MakePrivateSocketDir(const std::string& dir) {
  if (mkdir(dir.c_str(), 0700) == 0) {
    // Ours from its first moment (the sticky /tmp keeps others from swapping it); the umask
    // may have taken bits the host needs.
    if (chmod(dir.c_str(), 0700) != 0) return dir + ": " + std::strerror(errno);
  } else if (errno != EEXIST) {
    return dir + ": " + std::strerror(errno);
  }
  return CheckPrivateSocketDir(dir);
}

ListeningSocket ListenExtensionSocket(const std::string& path) {
  ListeningSocket s;
  sockaddr_un addr{};
  if (path.empty() || path.size() >= sizeof addr.sun_path) {
    s.error = "socket path too long: " + path;
    return s;
  }
  if (std::string dir = PrivateSocketDirOf(path); !dir.empty()) {
    std::string why = MakePrivateSocketDir(dir);
    if (!why.empty()) {
      s.error = why +
                "; not using it for the socket (remove it, or name another socket with "
                "HOPHOST or --socket)";
      return s;
    }
  }
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      s.error = path + " exists and is not a socket; not replacing it";
      return s;
    }
    int probe = ConnectHostSocket(path);
    if (probe >= 0) {
      close(probe);
      s.error = "another host already answers on " + path;
      return s;
    }
    // Nobody answers: the file is what a host that is gone left behind.
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
      s.error = path + ": cannot remove the old socket: " + std::strerror(errno);
      return s;
    }
  }
  // Bound and listening under a name of its own first, then renamed into place: a viewer that
  // finds the socket file can connect at once (between a bind and a listen it would be refused).
  std::string bound = path + ".new-" + std::to_string(getpid());
  if (bound.size() >= sizeof addr.sun_path) bound = path;  // no room: bound in place, as before
  unlink(bound.c_str());
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, bound.data(), bound.size());
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    s.error = std::string("socket: ") + std::strerror(errno);
    return s;
  }
  // The file is born with mode 0600: no moment in which others could connect.
  mode_t old = umask(0177);
  int rc = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  int bindErr = errno;
  umask(old);
  if (rc != 0 || chmod(bound.c_str(), 0600) != 0 || listen(fd, 8) != 0 ||
      (bound != path && rename(bound.c_str(), path.c_str()) != 0) || stat(path.c_str(), &st) != 0) {
    s.error = path + ": " + std::strerror(rc != 0 ? bindErr : errno);
    if (rc == 0 && bound != path) unlink(bound.c_str());
    close(fd);
    return s;
  }
  s.fd = fd;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  return s;
}

void RemoveExtensionSocket(const std::string& path, const ListeningSocket& s) {
  struct stat st {};
  if (s.fd >= 0 && lstat(path.c_str(), &st) == 0 && st.st_dev == s.dev && st.st_ino == s.ino)
    unlink(path.c_str());
}

}  // namespace hop
