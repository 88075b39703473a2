/*
 * Keeps one non-blocking TCP connection to a TNC, driven by the caller's poll loop. Tick() starts
 * an attempt and gives it up when it takes too long; Ready() completes it and then moves bytes
 * both ways. Failures end in Lose(), which closes the socket, drops queued output and sets the
 * time of the next attempt.
 */
#include "heard/tnc_connection.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace hop {

TncConnection::TncConnection(std::string host, std::string port, std::string name,
                             std::function<void(const std::string&)> log)
    : host_(std::move(host)),
      port_(std::move(port)),
      name_(std::move(name)),
      log_(std::move(log)) {}

TncConnection::~TncConnection() {
  if (fd_ >= 0) close(fd_);
}

short TncConnection::events() const {
  if (fd_ < 0) return 0;
  if (phase_ == Phase::kConnecting) return POLLOUT;
  // POLLOUT is asked for only while output waits; an idle socket is nearly always writable and
  // would wake the loop without end.
  return static_cast<short>(POLLIN | (tx_.empty() ? 0 : POLLOUT));
}

int64_t TncConnection::NextWakeMs() const {
  // The initial retryAt_ of 0 becomes 1, a time long past, so the first attempt is due at once.
  if (phase_ == Phase::kWaiting) return std::max<int64_t>(retryAt_, 1);
  if (phase_ == Phase::kConnecting) return connectBy_;
  return -1;
}

TncConnection::Event TncConnection::Tick() {
  int64_t now = MonotonicMs();
  if (phase_ == Phase::kWaiting && now >= retryAt_) return Connect();
  if (phase_ == Phase::kConnecting && now >= connectBy_) {
    Lose("no answer");
    return Event::kLost;
  }
  return Event::kNone;
}

TncConnection::Event TncConnection::Connect() {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  int rc = getaddrinfo(host_.c_str(), port_.c_str(), &hints, &found);
  if (rc != 0) {
    Lose(gai_strerror(rc));
    return Event::kLost;
  }
  fd_ = socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  int r = fd_ < 0 ? -1 : connect(fd_, found->ai_addr, found->ai_addrlen);
  // errno is saved because freeaddrinfo() may change it. It belongs to socket() when that failed,
  // otherwise to connect().
  int err = errno;
  freeaddrinfo(found);
  if (r == 0) return Connected();
  if (fd_ < 0 || err != EINPROGRESS) {
    Lose(std::strerror(err));
    return Event::kLost;
  }
  phase_ = Phase::kConnecting;
  connectBy_ = MonotonicMs() + kTncConnectMs;
  return Event::kNone;
}

TncConnection::Event TncConnection::Connected() {
  int one = 1;
  setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // A TNC whose machine went away unannounced is noticed within some two minutes.
  int idle = 60, interval = 10, count = 6;
  // Probing starts after 60 s of silence, and 6 probes 10 s apart may go unanswered: 60 + 6 * 10 =
  // 120 s.
  setsockopt(fd_, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
  setsockopt(fd_, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  setsockopt(fd_, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  setsockopt(fd_, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
  phase_ = Phase::kConnected;
  log_(name_ + " connected");
  return Event::kConnected;
}

void TncConnection::Lose(const std::string& why) {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  tx_.clear();
  phase_ = Phase::kWaiting;
  retryAt_ = MonotonicMs() + retryMs_;
  log_(name_ + ": " + why + ", next try in " + std::to_string(retryMs_ / 1000) + " s");
  // Doubled after it was used and logged, so the delays run 1, 2, 4, 8, 16, 32 and then 60 s, as
  // 64 is cut to the limit.
  retryMs_ = std::min(retryMs_ * 2, kTncLastRetryMs);
}

TncConnection::Event TncConnection::Ready(std::string& data) {
  if (fd_ < 0) return Event::kNone;
  if (phase_ == Phase::kConnecting) {
    // Writability ends a non-blocking connect but does not say how; SO_ERROR holds the outcome, 0
    // for success.
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
    if (err != 0) {
      Lose(std::strerror(err));
      return Event::kLost;
    }
    return Connected();
  }
  Flush();
  // Flush() may have lost the connection. Reading on with fd -1 would fail too, and a second
  // Lose() would double the delay again.
  if (fd_ < 0) return Event::kLost;
  char buf[16384];
  ssize_t r = read(fd_, buf, sizeof buf);
  // Ready() also runs when the socket is merely writable, so finding nothing to read is no error.
  if (r < 0 && (errno == EAGAIN || errno == EINTR)) return Event::kNone;
  if (r <= 0) {
    Lose(r == 0 ? "connection closed" : std::strerror(errno));
    return Event::kLost;
  }
  data.append(buf, static_cast<size_t>(r));
  return Event::kData;
}

void TncConnection::Send(std::string_view bytes) {
  // Bytes sent while there is no connection are dropped, not kept for the next one.
  if (phase_ != Phase::kConnected) return;
  tx_ += bytes;
  // Tested before flushing, so the new bytes count in full: 65536 are still accepted, 65537 are
  // not.
  if (tx_.size() > kTncMaxQueued) return Lose("the TNC takes nothing");
  Flush();
}

void TncConnection::Flush() {
  while (!tx_.empty()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; SIGPIPE would by
    // default end the process.
    ssize_t r = send(fd_, tx_.data(), tx_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (r < 0) return Lose(std::strerror(errno));
    // send() may take just a part; the remainder stays in front for the next round, or for POLLOUT
    // once the socket is full.
    tx_.erase(0, static_cast<size_t>(r));
  }
}

}  // namespace hop
