// The TCP connection of a live source to its TNC: connected without blocking, lost and tried
// again after 1 s, then 2, 4, 8 ... up to 60 s (back to 1 s once the TNC has answered), as
// hophost does with its TNC. What happens is told to the log function in English.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/monotonic_clock.h"

namespace hop {

inline constexpr int64_t kTncFirstRetryMs = 1000;
inline constexpr int64_t kTncLastRetryMs = 60000;
inline constexpr int64_t kTncConnectMs = 30000;   // a connection not made by then is given up
inline constexpr size_t kTncMaxQueued = 1 << 16;  // bytes the TNC does not take: lost

class TncConnection {
 public:
  enum class Event { kNone, kConnected, kData, kLost };

  // `name` as the log shows the TNC: "TNC 127.0.0.1:8000".
  TncConnection(std::string host, std::string port, std::string name,
                std::function<void(const std::string&)> log);
  ~TncConnection();
  TncConnection(const TncConnection&) = delete;
  TncConnection& operator=(const TncConnection&) = delete;

  int fd() const { return fd_; }  // -1 while waiting to connect again
  short events() const;
  bool connected() const { return phase_ == Phase::kConnected; }
  // Monotonic ms at which Tick() has something to do, or -1.
  int64_t NextWakeMs() const;
  // fd() is ready: kConnected once the connection is made, kData with what was read appended
  // to `data`, kLost when it went (already logged, the next try planned).
  Event Ready(std::string& data);
  // Connects when the time has come, gives up a connection that takes too long.
  Event Tick();
  void Send(std::string_view bytes);
  // Closes the connection and plans the next try; logs "NAME: why, next try in N s".
  void Lose(const std::string& why);
  // The TNC answered: the next loss is tried again after the first delay.
  void Settled() { retryMs_ = kTncFirstRetryMs; }
  const std::string& name() const { return name_; }

 private:
  enum class Phase { kWaiting, kConnecting, kConnected };
  Event Connect();
  Event Connected();
  void Flush();

  std::string host_, port_, name_;
  std::function<void(const std::string&)> log_;
  Phase phase_ = Phase::kWaiting;
  int fd_ = -1;
  int64_t retryAt_ = 0;  // kWaiting: when to connect (0: at once)
  int64_t retryMs_ = kTncFirstRetryMs;
  int64_t connectBy_ = 0;
  std::string tx_;
};

}  // namespace hop
