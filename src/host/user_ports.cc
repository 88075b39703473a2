/*
 * Implements user ports on file descriptors, one class serving both TCP connections and standard
 * input and output. Results of the system calls are translated into the few outcomes the user
 * table and server act on: data, nothing now, ended, or broken.
 */
#include "host/user_ports.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace hop {
namespace {

class FdPort : public UserPort {
 public:
  FdPort(int in, int out, bool socket) : in_(in), out_(out), socket_(socket) {}
  int InputFd() const override { return in_; }
  int OutputFd() const override { return out_; }
  // Makes one read of at most 4096 bytes; more input stays in the kernel for the next call.
  Io Read(std::string& into) override {
    char buf[4096];
    ssize_t r = read(in_, buf, sizeof buf);
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return Io::kNothing;
    if (r < 0) return Io::kBroken;
    if (r == 0) return Io::kEnd;
    into.append(buf, static_cast<size_t>(r));
    return Io::kData;
  }
  // Returns 0 when the descriptor is full, on which UserTable::Flush keeps the rest for later.
  // `bytes` must not be empty, because a result of 0 from the system call counts as a lost user.
  ssize_t Write(std::string_view bytes) override {
    while (true) {
      ssize_t r = socket_ ? send(out_, bytes.data(), bytes.size(), MSG_NOSIGNAL)
                          : write(out_, bytes.data(), bytes.size());
      if (r < 0 && errno == EINTR) continue;
      if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
      return r <= 0 ? -1 : r;
    }
  }
  void Close() override {
    // For a socket in_ and out_ are the same descriptor, so one close is enough.
    if (socket_) close(in_);
  }

 private:
  int in_, out_;
  bool socket_;
};

}  // namespace

std::unique_ptr<UserPort> TcpUserPort(int fd) { return std::make_unique<FdPort>(fd, fd, true); }
std::unique_ptr<UserPort> StdioUserPort() { return std::make_unique<FdPort>(0, 1, false); }

}  // namespace hop
