// hophost's server: one poll() loop over the signal descriptor, the extension socket and its
// connections, the TCP listener and the users. Several resident viewers may register; each takes
// one user at a time, and users wait, first come first served, for the next viewer that is free.
// The loop ties three tables together: users (user_table.h), extensions (extension_table.h) and
// who is inside which extension (assignment.h). The loop itself is host_server.cc; what it does
// for users, radio users and extensions is host_server_users.cc, _radio.cc and _extensions.cc.
#pragma once
#include <poll.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/log_writer.h"
#include "host/agw_link.h"
#include "host/assignment.h"
#include "host/extension_socket.h"
#include "host/extension_table.h"
#include "host/host_options.h"
#include "host/user_table.h"

namespace hop {

inline constexpr int kCallSignTries = 3;

class HostServer {
 public:
  explicit HostServer(HostOptions options);
  ~HostServer();
  // Opens the sockets; the error text, or empty when the server can run.
  std::string Open();
  // Runs until SIGINT/SIGTERM, or until the stdio user is done. Returns the exit status.
  int Run();
  // A line of the sysop's log (log_writer.h), "hophost: " in front; Detail only with -v.
  void Log(const std::string& text) const;
  void Detail(const std::string& text) const;

  // A user comes in. With `call` known the user goes straight to an extension; without, they
  // are asked for it first. `telnet`: whether their bytes are telnet (telnet_terminal.h).
  // Returns the user's id.
  int AddUser(std::unique_ptr<UserPort> port, const UserCodec& codec,
              std::optional<std::string> call, std::string peer, bool endsHost = false,
              TelnetMode telnet = TelnetMode::kOff);
  // Bytes a user sent, and the end of their connection (for ports without descriptors): the
  // user leaves at once, nothing more reaches them; `why` is kLeft when their side ended it.
  void UserBytes(int id, std::string_view bytes);
  void UserGone(int id, SessionEnd why = SessionEnd::kGone);

 private:
  enum class Source { kSignal, kExtensionSocket, kTcp, kExtension, kUserIn, kUserOut, kTnc };
  void BuildPoll(std::vector<pollfd>& fds, std::vector<std::pair<Source, int>>& who) const;
  void Dispatch(Source source, int id);
  int PollTimeout() const;
  bool WorkLeft() const;
  void Step();

  void AcceptTcpUser();
  void ReadUser(int id);
  void UserLine(int id, std::string line);
  void Enter(int id);
  void EndUser(int id, SessionEnd why);
  void CheckTimeouts(int64_t now);
  int64_t IdleDeadline(int id, const User& u) const;  // 0: none
  bool Done(int id, const User& u, int64_t now) const;
  void RemoveDoneUsers(int64_t now);
  bool RoomForOneMore() const;  // --max-users

  void ServeRadio();  // what the TNC reports: stations come in, send, leave

  void HandleExtensionEvents();
  void ExtensionGone(int extension, bool registered);
  void OfferIfFree(int extension);
  void LetUsersIn();
  void HandLinesOver();

  void LogConnection(const std::string& peer) const;

  HostOptions o_;
  LogWriter log_;
  bool logging_ = true;  // false where standard error is the stdio user's connection
  ListeningSocket ext_;
  int tcpFd_ = -1;
  int signalFd_ = -1;
  int stdoutFlags_ = -1;  // standard output's flags before the stdio user made it non-blocking
  bool stop_ = false;

  std::unique_ptr<AgwLink> agw_;  // with --agw; outlives the users, whose ports use it
  UserTable users_;
  ExtensionTable extensions_;
  Assignment seats_;
  std::map<int, int> radioUsers_;  // the TNC's link id -> the user's id
};

}  // namespace hop
