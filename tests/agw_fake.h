// A software TNC's AGW port as the hophost tests need it: listens on loopback, takes one
// client at a time, and is driven step by step from the test. Frames are built and read here
// byte by byte, without hophost's own codec.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host_harness.h"

namespace hop::test {

struct TncFrame {
  uint8_t port = 0;
  char kind = 0;
  uint8_t pid = 0;
  std::string from, to, data;
};

// The 36-byte header and the data, calls NUL-padded to 10 bytes; `length` replaces the true
// data length when given.
inline std::string TncBytes(const TncFrame& f, std::optional<uint32_t> length = std::nullopt) {
  std::string b(36, '\0');
  b[0] = static_cast<char>(f.port);
  b[4] = f.kind;
  b[6] = static_cast<char>(f.pid);
  b.replace(8, f.from.size(), f.from);
  b.replace(18, f.to.size(), f.to);
  uint32_t n = length.value_or(static_cast<uint32_t>(f.data.size()));
  for (int i = 0; i < 4; ++i) b[28 + i] = static_cast<char>(n >> (8 * i) & 0xFF);
  return b + f.data;
}

inline std::string Le32(uint32_t n) {
  std::string b;
  for (int i = 0; i < 4; ++i) b += static_cast<char>(n >> (8 * i) & 0xFF);
  return b;
}

class FakeTnc {
 public:
  FakeTnc() {
    listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listen_, 4);
    socklen_t len = sizeof a;
    getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~FakeTnc() {
    CloseClient();
    close(listen_);
  }
  int port() const { return port_; }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

  // Takes the next connection; false when none comes within timeoutMs.
  bool Accept(int timeoutMs = 5000) {
    CloseClient();
    pollfd p{listen_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    fd_ = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    rx_.clear();
    eof_ = false;
    return fd_ >= 0;
  }
  void CloseClient() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  void SendRaw(const std::string& bytes) { ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  void Send(const TncFrame& f) { SendRaw(TncBytes(f)); }

  // The next frame from hophost, or nullopt after timeoutMs or at the end of the connection.
  std::optional<TncFrame> Read(int timeoutMs = 5000) {
    int64_t end = NowMs() + timeoutMs;
    while (true) {
      if (rx_.size() >= 36) {
        uint32_t n = 0;
        for (int i = 3; i >= 0; --i) n = n << 8 | static_cast<uint8_t>(rx_[28 + i]);
        if (rx_.size() >= 36 + n) {
          TncFrame f;
          f.port = static_cast<uint8_t>(rx_[0]);
          f.kind = rx_[4];
          f.pid = static_cast<uint8_t>(rx_[6]);
          f.from = rx_.substr(8, 10).c_str();
          f.to = rx_.substr(18, 10).c_str();
          f.data = rx_.substr(36, n);
          rx_.erase(0, 36 + n);
          return f;
        }
      }
      int left = static_cast<int>(end - NowMs());
      if (fd_ < 0 || eof_ || left <= 0) return std::nullopt;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, left) <= 0) continue;
      char buf[65536];
      ssize_t r = read(fd_, buf, sizeof buf);
      if (r <= 0) {
        eof_ = true;
        continue;
      }
      rx_.append(buf, static_cast<size_t>(r));
    }
  }
  // True once hophost has closed the connection (within timeoutMs); frames before are dropped.
  bool ClosedByHost(int timeoutMs = 5000) {
    int64_t end = NowMs() + timeoutMs;
    while (!eof_ && NowMs() < end) Read(static_cast<int>(end - NowMs()));
    return eof_;
  }

  // Answers the version, port and registration queries, which must come first and in this
  // order. The registered call, or "" when the queries were not those.
  std::string Register(bool accept = true) {
    std::optional<TncFrame> r = Read(), g = Read(), x = Read();
    if (!r || r->kind != 'R' || !r->data.empty() || !g || g->kind != 'G' || !g->data.empty() ||
        !x || x->kind != 'X' || !x->data.empty())
      return "";
    Send({0, 'R', 0, "", "", Le32(2005) + Le32(127)});
    Send({0, 'G', 0, "", "", std::string("2;Port1 fake radio;Port2 other;\0", 32)});
    Send({0, 'X', 0, x->from, "", std::string(1, accept ? '\1' : '\0')});
    return x->from;
  }
  // A station connects to `to` on radio port `port`, as the TNC reports it.
  void Connect(const std::string& station, const std::string& to, uint8_t port = 0) {
    Send({port, 'C', 0, station, to,
          std::string("*** CONNECTED To Station ") + station + "\r" + std::string(1, '\0')});
  }
  void Data(const std::string& station, const std::string& to, const std::string& bytes) {
    Send({0, 'D', 0xF0, station, to, bytes});
  }
  void Disconnected(const std::string& station, const std::string& to) {
    Send({0, 'd', 0, station, to,
          std::string("*** DISCONNECTED From Station ") + station + "\r" + std::string(1, '\0')});
  }

  // Reads hophost's frames for up to timeoutMs, answering every query for outstanding frames
  // with `outstanding`, until `done` says so; returns every frame read, queries included.
  std::vector<TncFrame> Serve(uint32_t outstanding,
                              const std::function<bool(const std::vector<TncFrame>&)>& done,
                              int timeoutMs = 5000) {
    std::vector<TncFrame> got;
    int64_t end = NowMs() + timeoutMs;
    while (!done(got)) {
      int left = static_cast<int>(end - NowMs());
      if (left <= 0) break;
      std::optional<TncFrame> f = Read(left);
      if (!f) break;
      if (f->kind == 'Y') Send({f->port, 'Y', 0, f->from, f->to, Le32(outstanding)});
      got.push_back(*f);
    }
    return got;
  }

 private:
  int listen_ = -1, fd_ = -1, port_ = 0;
  std::string rx_;
  bool eof_ = false;
};

// The data of the 'D' frames among `frames`, joined.
inline std::string DataOf(const std::vector<TncFrame>& frames) {
  std::string all;
  for (const TncFrame& f : frames)
    if (f.kind == 'D') all += f.data;
  return all;
}

}  // namespace hop::test
