// hophost's extension connections: the resident programs on the extension socket. Each
// connection registers on its own (the five calls; its own record and registration number) and
// has at most one entry call in progress. The table answers the registration calls itself and
// reports everything the server must act on as events; it knows nothing of users but the id an
// entry call was made for.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "common/host_frames.h"

namespace hop {

inline constexpr size_t kMaxExtensionConnections = 64;

struct ExtensionEvent {
  enum class Kind {
    kRegistered,  // all five calls answered: users may be sent to it
    kOutput,      // output of the entry call in progress
    kReturn,      // the entry call returned
    kGone,        // the connection ended (closed, malformed or out-of-place frame, timeout)
  };
  Kind kind = Kind::kGone;
  int extension = -1;
  int user = -1;            // kOutput, kReturn: the user the entry call was made for
  OutputFrame output;       // kOutput
  uint8_t flag = 0;         // kReturn: the session end flag
  std::string reason;       // kReturn: why the extension ends the session (its end frame), or ""
  bool registered = false;  // kGone: it had been registered
};

class ExtensionTable {
 public:
  using Logger = std::function<void(const std::string&)>;
  // A connection must have completed its registration within registerTimeoutMs of being
  // accepted, or it is closed: one that stops half-way would hold a place for ever.
  ExtensionTable(Logger log, int64_t registerTimeoutMs)
      : log_(std::move(log)), registerTimeoutMs_(registerTimeoutMs) {}
  ~ExtensionTable();

  // Accepts one connection: of the host's own user only, kMaxExtensionConnections at most.
  void Accept(int listenFd, int64_t now);
  // Reads what a connection sent; registration calls are answered at once.
  void Read(int id);
  // Makes an entry call of `slot` (1 or 2) for `user`. False when the registration left that
  // slot 0:0: nothing is sent.
  bool Call(int id, uint8_t slot, const std::string& text, int user, int64_t deadline);
  // An extension whose entry call is past its deadline counts as gone; a connection still not
  // registered when its time is up is closed.
  void Expire(int64_t now);
  std::optional<ExtensionEvent> NextEvent();

  bool Registered(int id) const;
  bool Answering(int id) const;  // an entry call in progress
  bool AnyRegistered() const;
  uint8_t Number(int id) const;
  // Of the entry calls in progress and the registrations under way; 0 for none.
  int64_t NextDeadline() const;
  template <typename F>
  void ForEachFd(F f) const {
    for (const auto& [id, c] : conns_) f(id, c.fd);
  }

 private:
  enum class State { kConnected, kRecorded, kRegistered };
  struct Pending {
    int user;
    int64_t deadline;
    std::string endReason;  // from an end frame of this call
  };
  struct Connection {
    int fd = -1;
    pid_t pid = 0;
    std::string in;
    State state = State::kConnected;
    RegistrationRecord record;
    uint8_t number = 0;
    int64_t registerBy = 0;  // until registered
    std::optional<Pending> pending;
  };

  void Answer(int id, Connection& c, const CallFrame& call);
  bool Handle(int id, Connection& c, const HostFrame& frame);  // false: protocol fault
  uint8_t FreeNumber();
  void Close(int id, const std::string& why);

  Logger log_;
  int64_t registerTimeoutMs_;
  std::map<int, Connection> conns_;
  std::deque<ExtensionEvent> events_;
  int nextId_ = 1;
  uint8_t lastNumber_ = 0;
};

}  // namespace hop
