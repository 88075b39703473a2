// hophost's server: one poll() loop over the extension socket, its connections, the TCP
// listener and the users. One extension may be registered at a time and one user at a time is
// inside it; the others wait their turn.
#pragma once
#include <poll.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/host_frames.h"
#include "host/agw_link.h"
#include "host/extension_socket.h"
#include "host/host_options.h"

namespace hop {

inline constexpr size_t kMaxUsers = 16;
inline constexpr size_t kMaxExtensionConnections = 8;
inline constexpr size_t kMaxQueuedLines = 16;      // more: stop reading from that user
inline constexpr size_t kMaxUserOutput = 1 << 20;  // a user who reads nothing is dropped
inline constexpr int kCallSignTries = 3;
inline constexpr size_t kFlushAt = 4096;  // output collected during an entry call
// A radio user's input cannot be held back at the TNC: more unhandled lines end the session.
inline constexpr size_t kMaxRadioLines = 256;

class HostServer {
 public:
  explicit HostServer(HostOptions options) : o_(std::move(options)) {}
  ~HostServer();
  // Opens the sockets; the error text, or empty when the server can run.
  std::string Open();
  // Runs until SIGINT/SIGTERM, or until the stdio user is done. Returns the exit status.
  int Run();

 private:
  enum class Phase { AskCall, Waiting, Inside, Closing };
  struct User {
    int inFd = -1, outFd = -1;
    bool tcp = true;
    Phase phase = Phase::AskCall;
    std::string call;
    LineAssembler assembler;
    std::deque<std::string> lines;  // complete lines, code page 437
    std::string out;                // bytes not yet written
    int tries = 0;
    int64_t waitUntil = 0;  // while waiting for an extension to register
    bool eof = false;       // input ended: the lines already sent are still handled
    bool gone = false;      // connection broken: leaves at once
    int radioLink = -1;     // a radio user's link at the TNC; no descriptors then
  };
  struct ExtensionConn {
    int fd = -1;
    pid_t pid = 0;  // the peer process, for the log
    std::string in;
  };
  struct PendingCall {
    int user;
    int64_t deadline;
  };

  void BuildPoll(std::vector<pollfd>& fds, std::vector<std::pair<char, int>>& who);
  int PollTimeout() const;
  void AcceptExtension();
  void AcceptTcpUser();
  void AddUser(int inFd, int outFd, bool tcp, std::optional<std::string> call, int radioLink = -1);
  void ReadExtension(int id);
  bool HandleFrame(int id, const HostFrame& frame);  // false: protocol fault
  void Answer(int id, const CallFrame& call);
  void CloseExtension(int id);
  void ReadUser(int id);
  void FeedUser(int id, std::string_view bytes);
  void ServeRadio();  // what the TNC link reports
  void FlushUser(int id);
  void UserLine(int id, std::string line);
  void Enter(int id);
  void Say(int id, std::string_view cp437, bool flush = true);
  void EndUser(int id);
  void Advance();
  bool Done(int id, const User& u) const;
  void Log(const std::string& text) const;
  bool ExtensionReady() const { return active_ >= 0; }
  const UserCodec& CodecOf(const User& u) const {
    return u.radioLink >= 0 ? o_.agw : u.tcp ? o_.tcp : o_.stdio;
  }

  HostOptions o_;
  ListeningSocket ext_;
  int tcpFd_ = -1;
  int signalFd_ = -1;
  std::unique_ptr<AgwLink> agw_;  // with --agw
  int stdoutFlags_ = -1;  // standard output's flags before the stdio user made it non-blocking
  bool stop_ = false;
  int status_ = 0;

  int nextId_ = 1;
  std::map<int, ExtensionConn> conns_;
  std::map<int, User> users_;
  std::deque<int> waiting_;
  int registeredConn_ = -1;  // holds the accepted registration record
  int active_ = -1;          // the registered connection once all five calls are answered
  RegistrationRecord record_;
  uint8_t registrationNumber_ = 0;
  int inside_ = -1;  // the user inside the extension
  std::optional<PendingCall> pending_;
};

}  // namespace hop
