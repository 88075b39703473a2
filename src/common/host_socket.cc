/*
 * Finds the host's socket, connects to it and moves whole frames over it with blocking calls. The
 * path comes from the environment or the per-user default; only for that default does
 * ConnectTrustedHostSocket check the directory before it connects. ReadFrame reads in two steps,
 * since the header tells how many payload bytes follow, and both steps share one deadline.
 */
#include "common/host_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/monotonic_clock.h"

namespace hop {
namespace {

constexpr char kSocketName[] = "hophost.sock";

std::string DefaultSocketDir() { return "/tmp/hophost-" + std::to_string(getuid()); }

// Reads exactly n bytes; false on end of file, error or deadline.
ReadStatus ReadExactly(int fd, uint8_t* out, size_t n, int64_t deadline) {
  size_t got = 0;
  while (got < n) {
    if (deadline >= 0) {
      // The time left is worked out anew on each turn, so neither an interrupted poll nor a peer
      // sending byte by byte extends the wait.
      int64_t left = deadline - MonotonicMs();
      if (left <= 0) return ReadStatus::kTimeout;
      pollfd p{fd, POLLIN, 0};
      int r = poll(&p, 1, static_cast<int>(left));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return ReadStatus::kClosed;
      if (r == 0) return ReadStatus::kTimeout;
    }
    ssize_t r = read(fd, out + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    // 0 is the end of the stream; a peer that leaves in mid-frame also gives kClosed, and the
    // bytes read so far are dropped.
    if (r <= 0) return ReadStatus::kClosed;
    got += static_cast<size_t>(r);
  }
  return ReadStatus::kFrame;
}

}  // namespace

std::string HostSocketPath(const std::function<std::optional<std::string>(const char*)>& getenv) {
  if (auto v = getenv("HOPHOST")) return *v;
  if (auto v = getenv("XDG_RUNTIME_DIR")) return *v + "/hophost.sock";
  return DefaultSocketDir() + "/" + kSocketName;
}

std::string PrivateSocketDirOf(const std::string& socketPath) {
  std::string dir = DefaultSocketDir();
  return socketPath == dir + "/" + kSocketName ? dir : std::string();
}

std::string CheckPrivateSocketDir(const std::string& dir) {
  struct stat st {};
  // lstat looks at the link itself; stat would follow a symbolic link and report the directory
  // behind it.
  if (lstat(dir.c_str(), &st) != 0) return dir + ": " + std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return dir + " is not a directory";
  if (st.st_uid != geteuid())
    return dir + " belongs to user " + std::to_string(st.st_uid) + ", not to user " +
           std::to_string(geteuid());
  // 0755 passes, 0775 is refused because of the group's write bit; a sticky bit, as in 1777, does
  // not help.
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return dir + " may be written by other users (mode " + mode + ")";
  }
  return {};
}

std::string HostSocketPathFromEnvironment() {
  return HostSocketPath([](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    // An empty variable counts as unset, so HostSocketPath goes on to its next choice.
    if (v == nullptr || *v == '\0') return std::nullopt;
    return std::string(v);
  });
}

int ConnectTrustedHostSocket(const std::string& path) {
  std::string dir = PrivateSocketDirOf(path);
  if (!dir.empty() && !CheckPrivateSocketDir(dir).empty()) return -1;
  return ConnectHostSocket(path);
}

int ConnectHostSocket(const std::string& path) {
  sockaddr_un addr{};
  // The >= leaves room for the zero byte that ends the path; addr{} has already put it there.
  if (path.empty() || path.size() >= sizeof addr.sun_path) return -1;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.data(), path.size());
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    int err = errno;  // the caller may want to say why
    close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

bool WriteAllBytes(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t r = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(r));
  }
  return true;
}

bool WriteFrame(int fd, const HostFrame& frame) { return WriteAllBytes(fd, EncodeFrame(frame)); }

ReadResult ReadFrame(int fd, int timeoutMs) {
  ReadResult result;
  // A point in time, not a duration: with 500 ms, a header that takes 300 leaves 200 for the
  // payload.
  int64_t deadline = timeoutMs < 0 ? -1 : MonotonicMs() + timeoutMs;
  uint8_t buf[kMaxFrameSize];
  result.status = ReadExactly(fd, buf, kFrameHeaderSize, deadline);
  if (result.status != ReadStatus::kFrame) return result;
  // A header refused here leaves its payload unread, so the next read would not start at a frame.
  auto n = CheckFrameHeader(buf);
  if (!n) {
    result.status = ReadStatus::kBad;
    return result;
  }
  result.status = ReadExactly(fd, buf + kFrameHeaderSize, *n, deadline);
  if (result.status != ReadStatus::kFrame) return result;
  DecodedFrame d =
      DecodeFrame(std::string_view(reinterpret_cast<const char*>(buf), kFrameHeaderSize + *n));
  if (d.status != FrameStatus::kFrame) {
    result.status = ReadStatus::kBad;
    return result;
  }
  result.frame = d.frame;
  return result;
}

}  // namespace hop
