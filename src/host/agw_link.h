// hophost's client of a software TNC's AGW port: the TCP connection with its registration of the
// host's call, reconnection with a growing delay, and the radio links that stations open to that
// call. Output to a link leaves in data frames of at most `paclen` bytes and only while fewer
// than kAgwFewFrames of that link's frames are still unacknowledged (the TNC is asked). The
// server loop polls fd() for events() and calls Ready() when it is ready, calls Tick() when
// NextWakeMs() is due, and takes what happened from TakeEvents(); it never sees a frame.
#pragma once
#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/agw_call.h"
#include "common/agw_frame.h"

namespace hop {

inline constexpr uint32_t kAgwFewFrames = 4;       // unacknowledged frames a link may have at most
inline constexpr int64_t kAgwAskAgainMs = 500;     // while output is held, ask this often
inline constexpr int64_t kAgwAnswerMs = 30000;     // a TNC silent for longer is lost
inline constexpr int64_t kAgwDrainMs = 120000;     // a closing link's last output, at most
inline constexpr int64_t kAgwFirstRetryMs = 1000;  // reconnect delay: doubled each time,
inline constexpr int64_t kAgwLastRetryMs = 60000;  // up to this
inline constexpr size_t kAgwMaxLinks = 64;         // more links at once are disconnected
inline constexpr size_t kAgwMaxQueued = 1 << 20;   // frames the TNC does not take: lost

struct AgwLinkOptions {
  std::string host;  // the TNC's address
  std::string port;  // its AGW port
  std::string call;  // the call to register, CALL or CALL-SSID
  size_t paclen = 128;
};

struct AgwEvent {
  enum class Kind {
    kConnected,  // a station opened a link; text: its call as the TNC gives it
    kData,       // text: bytes the station sent
    kLeft,       // the TNC reports the link disconnected (by the station, or lost on the air)
    kGone,       // the TNC connection was lost, and the link with it
    kLog,        // text: a line for hophost's log
  };
  Kind kind = Kind::kLog;
  int link = 0;
  std::string text;
  uint8_t port = 0;  // kConnected: the TNC's radio port, from 0
};

class AgwLink {
 public:
  explicit AgwLink(AgwLinkOptions options);
  ~AgwLink();
  AgwLink(const AgwLink&) = delete;
  AgwLink& operator=(const AgwLink&) = delete;

  int fd() const { return fd_; }  // -1 while waiting to reconnect
  short events() const;
  void Ready();  // fd() is ready for what events() asked
  // Monotonic time in ms at which Tick() has something to do, or -1.
  int64_t NextWakeMs() const;
  void Tick();
  std::vector<AgwEvent> TakeEvents();

  // Queues bytes for the station of `link`; they leave as the link takes them.
  void Send(int link, std::string_view bytes);
  // Bytes of `link` not yet handed to the TNC.
  size_t Unsent(int link) const;
  // Ends a link: after everything queued has been acknowledged (drain), or at once. No kLeft/kGone
  // follows for it.
  void Disconnect(int link, bool drain);

 private:
  enum class Phase { kWaiting, kConnecting, kRegistering, kRegistered };
  struct Link {
    uint8_t port = 0;
    std::string remote;
    std::string out;           // not yet handed to the TNC
    uint32_t outstanding = 0;  // as the TNC last said, plus frames sent since
    bool asking = false;       // a query for outstanding frames is unanswered
    int64_t askedAt = 0;
    int64_t askAt = 0;  // 0, or when to ask again
    bool closing = false;
    int64_t closeBy = 0;
  };

  void Connect();
  void Connected();
  void Lost(const std::string& why);
  void ReadTnc();
  bool Handle(const AgwFrame& f);  // false: the connection was given up
  void Write(const AgwFrame& f);
  void Flush();
  void Pump(int id);
  void Ask(int id);
  void Hang(int id);                          // sends the disconnect and forgets the link
  bool ForUs(const std::string& call) const;  // the registered call, however the TNC writes it
  // A link is known by the radio port and the station's call (the frames are ForUs).
  int Find(uint8_t port, const std::string& remote) const;
  void Log(const std::string& text);
  std::string Where() const { return "TNC " + o_.host + ":" + o_.port; }

  AgwLinkOptions o_;
  Phase phase_ = Phase::kWaiting;
  int fd_ = -1;
  int64_t retryAt_ = 0;  // kWaiting: when to connect
  int64_t retryMs_ = kAgwFirstRetryMs;
  int64_t answerBy_ = 0;  // kConnecting, kRegistering: the TNC must have answered by then
  std::string rx_, tx_;
  int nextId_ = 1;
  std::map<int, Link> links_;
  std::vector<AgwEvent> events_;
};

}  // namespace hop
