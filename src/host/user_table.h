// hophost's users: everybody connected, from the call-sign prompt to the moment they leave, with
// their queued lines and unsent output, and why their session ended.
//
// A user is a port (where the bytes come from and go to), a codec (character set and line end)
// and a call. TCP and stdio users are ports on descriptors that the server loop polls (see
// user_ports.h). A user of another kind, such as a radio link of a TNC, plugs in without touching
// the loop's logic: its port has no descriptors, its Write hands bytes to the link and its Close
// disconnects it; whoever runs the link adds the user with its call known and reports the link's
// bytes and its end to the server (HostServer::UserBytes, HostServer::UserGone). Radio users
// (radio_port.h) are such users.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/telnet_terminal.h"
#include "host/user_text.h"

namespace hop {

// Why a user's connection ended. Set once, where it happens, and logged when the user leaves.
enum class SessionEnd {
  kNone,
  kQuit,           // the extension ended the session (the user chose Q)
  kLeft,           // the user's input ended; a radio user: the TNC reports the link disconnected
  kGone,           // the connection broke (a radio user: the TNC was lost), or the user read
                   // nothing for too long
  kBadCall,        // no valid call sign in three tries
  kLoginTimeout,   // no valid call sign within --login-timeout
  kIdleTimeout,    // nothing typed inside for --idle-timeout
  kNoExtension,    // none registered (within --wait)
  kExtensionGone,  // the extension went away or stopped answering
  kTooMany,        // refused: --max-users reached
};
const char* SessionEndName(SessionEnd end);

// Where one user's bytes come from and go to.
class UserPort {
 public:
  enum class Io { kData, kNothing, kEnd, kBroken };
  virtual ~UserPort() = default;
  // Descriptors the server polls for this user; -1 for none (input is then pushed in by the
  // port's owner, and Write never has to wait).
  virtual int InputFd() const { return -1; }
  virtual int OutputFd() const { return -1; }
  // Appends what has arrived on InputFd to `into`.
  virtual Io Read(std::string& into) {
    (void)into;
    return Io::kNothing;
  }
  // Takes as many of `bytes` as it can now: their number, or -1 when the user is gone.
  virtual ssize_t Write(std::string_view bytes) = 0;
  // Called once, when the user leaves.
  virtual void Close() {}
};

enum class UserPhase { kAskCall, kWaiting, kInside, kClosing };

struct User {
  std::unique_ptr<UserPort> port;
  const UserCodec* codec = nullptr;
  bool endsHost = false;  // the stdio user: hophost ends with their session
  std::string peer;       // where they come from, for the log
  UserPhase phase = UserPhase::kAskCall;
  std::string call;
  LineAssembler assembler;
  // A user who may speak telnet (TCP): the protocol, the line editing and the echo, which then
  // take the place of `assembler`. None for users whose bytes count as they come.
  std::unique_ptr<TelnetTerminal> telnet;
  std::deque<std::string> lines;  // complete lines, code page 437, not yet handed over
  std::string out;                // bytes not yet written
  int tries = 0;                  // wrong call signs
  int64_t since = 0;              // connected
  int64_t loginUntil = 0;         // asked for the call sign: told and closed when it passes
  int64_t waitUntil = 0;          // waiting for an extension to register at all
  int64_t activeAt = 0;           // inside: the last input, or the end of the last answer
  int64_t closeBy = 0;            // closing: dropped then even when output is left
  bool eof = false;               // input ended: the lines already sent are still handled
  bool gone = false;              // connection broken: leaves at once
  SessionEnd end = SessionEnd::kNone;
  std::string endReason;  // kQuit: the extension's own words for why it ended the session
};

inline constexpr size_t kMaxQueuedLines = 16;      // more: stop reading from that user
inline constexpr size_t kMaxUserOutput = 1 << 20;  // a user who reads nothing is dropped
inline constexpr size_t kFlushAt = 4096;           // output collected during an entry call
inline constexpr int64_t kCloseGraceMs = 5000;     // a leaving user's last output may take this

class UserTable {
 public:
  ~UserTable();
  int Add(User user);  // the user's id
  User* Find(int id);
  const std::map<int, User>& all() const { return users_; }
  size_t size() const { return users_.size(); }

  // Code page 437 text for the user, converted; written at once when `flush`, else collected
  // until kFlushAt bytes.
  void Say(int id, std::string_view cp437, bool flush = true);
  void Flush(int id);
  // Bytes the user sent: the lines they complete, in code page 437. Counts as activity, unless
  // they only speak telnet (a client's keep-alive is not a user typing). Echo and telnet
  // answers go out at once.
  std::vector<std::string> Input(int id, std::string_view bytes, int64_t now);
  // The session is over: nothing more is read or handed over; what is said still goes out,
  // for kCloseGraceMs at most.
  void End(int id, SessionEnd why, int64_t now);
  // The connection broke (kGone), or the user's input ended: the lines sent before the end are
  // still answered, so a Q among them ends the session as kQuit; kLeft only when nothing else
  // ended it by the time the user leaves.
  void InputEnded(int id, bool broken);
  // Forgets the user and closes their port.
  void Remove(int id);

 private:
  std::map<int, User> users_;
  int nextId_ = 1;
};

}  // namespace hop
