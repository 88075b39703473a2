#include "host/host_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/atomic_file.h"
#include "common/monotonic_clock.h"
#include "common/signal_fd.h"
#include "host/listeners.h"
#include "host/radio_port.h"
#include "host/user_ports.h"

namespace hop {
namespace {

// What hophost itself tells users, code page 437 with CR line ends.
constexpr std::string_view kAskCall = "Bitte Rufzeichen eingeben: ";
constexpr std::string_view kBadCall = "Ung\x81ltiges Rufzeichen.\r";
constexpr std::string_view kBusy =
    "Das Programm ist gerade belegt. Bitte warten Sie, Sie kommen gleich an die Reihe.\r";
constexpr std::string_view kNoExtension =
    "Zur Zeit ist kein Programm angemeldet. Bitte versuchen Sie es sp\x84ter wieder.\r";
constexpr std::string_view kWaitExtension =
    "Zur Zeit ist kein Programm angemeldet. Bitte warten...\r";
constexpr std::string_view kGone =
    "\rDas Programm ist nicht mehr erreichbar. Die Verbindung wird beendet.\r";
constexpr std::string_view kTooMany =
    "Zu viele Benutzer. Bitte versuchen Sie es sp\x84ter wieder.\r";
constexpr std::string_view kLoginTimeout =
    "\rZeit abgelaufen: kein g\x81ltiges Rufzeichen erhalten. Die Verbindung wird beendet.\r";
constexpr std::string_view kIdleTimeout =
    "\rZeit abgelaufen: zu lange keine Eingabe. Die Verbindung wird beendet.\r";

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Whether two descriptors are the same file. The log must never reach the stdio user, whose
// connection standard error may be: inetd and ax25d hand a service the connection as all three.
bool SameFile(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

std::string PeerOf(const sockaddr_in& a) {
  char ip[INET_ADDRSTRLEN] = "?";
  inet_ntop(AF_INET, &a.sin_addr, ip, sizeof ip);
  return std::string(ip) + ":" + std::to_string(ntohs(a.sin_port));
}

}  // namespace

HostServer::HostServer(HostOptions options)
    : o_(std::move(options)),
      // hophost's texts for the sysop are ASCII apart from what users and peers send
      log_(ConsoleCharset::Named("CP437")),
      logging_(!o_.stdioCall || (!SameFile(2, 0) && !SameFile(2, 1))),
      extensions_([this](const std::string& text) { Log(text); },
                  int64_t{o_.registerTimeoutSeconds} * 1000) {}

HostServer::~HostServer() {
  if (tcpFd_ >= 0) close(tcpFd_);
  if (signalFd_ >= 0) close(signalFd_);
  if (stdoutFlags_ >= 0) fcntl(1, F_SETFL, stdoutFlags_);  // the descriptor may be a shared tty
  if (ext_.fd >= 0) {
    RemoveExtensionSocket(o_.socketPath, ext_);
    close(ext_.fd);
  }
}

void HostServer::Log(const std::string& text) const {
  if (logging_) log_.Line("hophost: " + text);
}

void HostServer::Detail(const std::string& text) const {
  if (o_.verbose) Log(text);
}

void HostServer::LogConnection(const std::string& peer) const { Log("connection from " + peer); }

std::string HostServer::Open() {
  signalFd_ = OpenSignalFd();
  if (signalFd_ < 0) return std::string("signalfd: ") + std::strerror(errno);
  int descriptors = o_.maxUsers + static_cast<int>(kMaxExtensionConnections) + 16;
  if (std::string error = ReserveDescriptors(descriptors, o_.maxUsers); !error.empty())
    return error;

  ext_ = ListenExtensionSocket(o_.socketPath);
  if (ext_.fd < 0) return ext_.error;

  if (o_.port) {
    TcpListener tcp = ListenTcp(o_.listenAddress, *o_.port);
    if (tcp.fd < 0) return tcp.error;
    tcpFd_ = tcp.fd;
    // Logged once both listen: a host that cannot start says only why.
    Log("extension socket " + o_.socketPath);
    Log("users on " + o_.listenAddress + ":" + std::to_string(tcp.port));
    if (!o_.portFile.empty()) {
      AtomicFileWriter w;
      if (w.Open(o_.portFile) != 0 || w.Write(std::to_string(tcp.port) + "\n") != 0 ||
          w.Commit() != 0)
        return o_.portFile + ": cannot write the port file";
    }
  }
  if (!o_.port) Log("extension socket " + o_.socketPath);
  if (!o_.agwHost.empty())
    agw_ = std::make_unique<AgwLink>(AgwLinkOptions{o_.agwHost, o_.agwPort, o_.agwCall, o_.paclen});
  if (o_.stdioCall) {
    stdoutFlags_ = fcntl(1, F_GETFL);
    SetNonBlocking(1);
    LogConnection("stdio");
    AddUser(StdioUserPort(), o_.stdio, o_.stdioCall, "stdio", /*endsHost=*/true,
            o_.stdioTelnet ? TelnetMode::kOffer : TelnetMode::kOff);
  }
  return {};
}

// ---- The loop ----

int HostServer::Run() {
  Step();
  while (!stop_) {
    std::vector<pollfd> fds;
    std::vector<std::pair<Source, int>> who;
    BuildPoll(fds, who);
    int r = poll(fds.data(), fds.size(), PollTimeout());
    if (r < 0 && errno != EINTR) return 1;
    for (size_t i = 0; r > 0 && i < fds.size(); ++i)
      if (fds[i].revents != 0) Dispatch(who[i].first, who[i].second);
    Step();
  }
  Log("host ends");
  return 0;
}

void HostServer::BuildPoll(std::vector<pollfd>& fds,
                           std::vector<std::pair<Source, int>>& who) const {
  auto add = [&](int fd, short events, Source source, int id) {
    fds.push_back(pollfd{fd, events, 0});
    who.emplace_back(source, id);
  };
  add(signalFd_, POLLIN, Source::kSignal, 0);
  add(ext_.fd, POLLIN, Source::kExtensionSocket, 0);
  if (tcpFd_ >= 0) add(tcpFd_, POLLIN, Source::kTcp, 0);
  if (agw_ && agw_->fd() >= 0) add(agw_->fd(), agw_->events(), Source::kTnc, 0);
  extensions_.ForEachFd([&](int id, int fd) { add(fd, POLLIN, Source::kExtension, id); });
  for (const auto& [id, u] : users_.all()) {
    if (u.gone) continue;
    bool reading = !u.eof && u.phase != UserPhase::kClosing && u.lines.size() < kMaxQueuedLines;
    if (reading && u.port->InputFd() >= 0) add(u.port->InputFd(), POLLIN, Source::kUserIn, id);
    if (!u.out.empty() && u.port->OutputFd() >= 0)
      add(u.port->OutputFd(), POLLOUT, Source::kUserOut, id);
  }
}

void HostServer::Dispatch(Source source, int id) {
  switch (source) {
    case Source::kSignal:
      stop_ = true;
      break;
    case Source::kExtensionSocket:
      extensions_.Accept(ext_.fd, MonotonicMs());
      break;
    case Source::kTcp:
      AcceptTcpUser();
      break;
    case Source::kExtension:
      // At once, so that a user who comes in the same round finds the viewers as they are.
      extensions_.Read(id);
      HandleExtensionEvents();
      break;
    case Source::kUserIn:
      ReadUser(id);
      break;
    case Source::kUserOut:
      users_.Flush(id);
      break;
    case Source::kTnc:
      agw_->Ready();
      break;
  }
}

// Everything that follows from what happened: timeouts, the extensions' answers, users who
// leave, users let in, and the next line for every extension that is free to take one.
void HostServer::Step() {
  int64_t now = MonotonicMs();
  ServeRadio();
  HandleExtensionEvents();
  CheckTimeouts(now);
  HandleExtensionEvents();
  RemoveDoneUsers(now);
  LetUsersIn();
  HandLinesOver();
  HandleExtensionEvents();
}

// Something Step can do at once (its own actions may give it more), else nothing: poll sleeps.
bool HostServer::WorkLeft() const {
  if (!seats_.waiting().empty() && seats_.free() > 0) return true;
  int64_t now = MonotonicMs();
  for (const auto& [id, u] : users_.all()) {
    if (Done(id, u, now)) return true;
    int ext = seats_.ExtensionOf(id);
    if (u.phase == UserPhase::kInside && !u.lines.empty() && ext >= 0 &&
        !extensions_.Answering(ext))
      return true;
  }
  return false;
}

int HostServer::PollTimeout() const {
  if (WorkLeft()) return 0;
  int64_t next = 0;
  auto consider = [&](int64_t t) {
    if (t != 0 && (next == 0 || t < next)) next = t;
  };
  consider(extensions_.NextDeadline());
  if (agw_) consider(std::max<int64_t>(agw_->NextWakeMs(), 0));
  bool anyExtension = extensions_.AnyRegistered();
  for (const auto& [id, u] : users_.all()) {
    if (u.phase == UserPhase::kAskCall) consider(u.loginUntil);
    if (u.phase == UserPhase::kWaiting && !anyExtension) consider(u.waitUntil);
    if (u.phase == UserPhase::kClosing) consider(u.closeBy);
    consider(IdleDeadline(id, u));
  }
  if (next == 0) return -1;
  return static_cast<int>(std::clamp<int64_t>(next - MonotonicMs(), 0, 1 << 30));
}

// ---- Users ----

int HostServer::AddUser(std::unique_ptr<UserPort> port, const UserCodec& codec,
                        std::optional<std::string> call, std::string peer, bool endsHost,
                        TelnetMode telnet) {
  User user;
  user.port = std::move(port);
  user.codec = &codec;
  user.peer = std::move(peer);
  user.endsHost = endsHost;
  user.since = MonotonicMs();
  if (telnet != TelnetMode::kOff) {
    user.telnet = std::make_unique<TelnetTerminal>(codec, telnet);
    user.out = user.telnet->Start();
  }
  int id = users_.Add(std::move(user));
  users_.Flush(id);
  if (call) {
    users_.Find(id)->call = *call;
    Enter(id);
  } else {
    users_.Find(id)->loginUntil = MonotonicMs() + int64_t{o_.loginTimeoutSeconds} * 1000;
    users_.Say(id, kAskCall);
  }
  return id;
}

void HostServer::AcceptTcpUser() {
  sockaddr_in peer{};
  socklen_t len = sizeof peer;
  int fd = accept4(tcpFd_, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) return;
  LogConnection(PeerOf(peer));
  if (!RoomForOneMore()) {
    std::string text = o_.tcp.ToUser(kTooMany);
    send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    close(fd);
    Log("user from " + PeerOf(peer) + " refused (" + SessionEndName(SessionEnd::kTooMany) + ")");
    return;
  }
  // Answers are written whole; waiting for more to send would only delay them.
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // A telnet Synch sends its IAC DM as urgent data: kept in the stream, the DM stays a command
  // and the IAC before it does not take the next byte as one.
  setsockopt(fd, SOL_SOCKET, SO_OOBINLINE, &one, sizeof one);
  AddUser(TcpUserPort(fd), o_.tcp, std::nullopt, PeerOf(peer), /*endsHost=*/false,
          o_.telnet ? TelnetMode::kOffer : TelnetMode::kAnswer);
}

void HostServer::ReadUser(int id) {
  User* u = users_.Find(id);
  if (u == nullptr || u->gone) return;
  std::string bytes;
  switch (u->port->Read(bytes)) {
    case UserPort::Io::kData:
      return UserBytes(id, bytes);
    case UserPort::Io::kNothing:
      return;
    case UserPort::Io::kEnd:
      return users_.InputEnded(id, /*broken=*/false);
    case UserPort::Io::kBroken:
      return users_.InputEnded(id, /*broken=*/true);
  }
}

void HostServer::UserBytes(int id, std::string_view bytes) {
  std::vector<std::string> lines = users_.Input(id, bytes, MonotonicMs());
  if (User* u = users_.Find(id); o_.verbose && u != nullptr && u->telnet)
    if (std::string notes = u->telnet->TakeNotes(); !notes.empty())
      Detail("telnet from " + u->peer + ": " + notes +
             (u->telnet->characterMode() ? " (character mode)" : " (line mode)"));
  for (std::string& line : lines)
    if (users_.Find(id) != nullptr) UserLine(id, std::move(line));
}

void HostServer::UserGone(int id, SessionEnd why) {
  if (User* u = users_.Find(id); u != nullptr && u->end == SessionEnd::kNone) u->end = why;
  users_.InputEnded(id, /*broken=*/true);
}

void HostServer::UserLine(int id, std::string line) {
  User& u = *users_.Find(id);
  switch (u.phase) {
    case UserPhase::kAskCall:
      if (auto call = CheckCallSign(line)) {
        u.call = *call;
        return Enter(id);
      }
      users_.Say(id, kBadCall);
      if (++u.tries >= kCallSignTries) return EndUser(id, SessionEnd::kBadCall);
      return users_.Say(id, kAskCall);
    case UserPhase::kWaiting:
    case UserPhase::kInside:
      u.lines.push_back(std::move(line));
      return;
    case UserPhase::kClosing:
      return;
  }
}

// A user with a call sign queues for an extension, and is told when they cannot go in at once.
void HostServer::Enter(int id) {
  User& u = *users_.Find(id);
  Log("user " + u.call + " comes in from " + u.peer);
  bool anyExtension = extensions_.AnyRegistered();
  if (!anyExtension && o_.waitSeconds == 0) {
    users_.Say(id, kNoExtension);
    return EndUser(id, SessionEnd::kNoExtension);
  }
  u.phase = UserPhase::kWaiting;
  seats_.Queue(id);
  if (!anyExtension) {
    u.waitUntil = MonotonicMs() + int64_t{o_.waitSeconds} * 1000;
    users_.Say(id, kWaitExtension);
    Detail("user " + u.call + " waits for an extension");
  } else if (seats_.waiting().size() > seats_.free()) {
    users_.Say(id, kBusy);
    Detail("user " + u.call + " waits");
  }
}

// The session is over (said or not): the user is let go of, and their extension, unless it is
// still answering them, takes the next user.
void HostServer::EndUser(int id, SessionEnd why) {
  users_.End(id, why, MonotonicMs());
  int ext = seats_.RemoveUser(id);
  if (ext >= 0) OfferIfFree(ext);
}

// The user inside may sit idle up to --idle-timeout once every line of theirs is answered.
int64_t HostServer::IdleDeadline(int id, const User& u) const {
  if (u.phase != UserPhase::kInside || o_.idleTimeoutSeconds == 0 || !u.lines.empty()) return 0;
  int ext = seats_.ExtensionOf(id);
  if (ext >= 0 && extensions_.Answering(ext)) return 0;
  return u.activeAt + int64_t{o_.idleTimeoutSeconds} * 1000;
}

void HostServer::CheckTimeouts(int64_t now) {
  for (const auto& [id, u] : users_.all()) {
    if (u.phase == UserPhase::kAskCall && u.loginUntil != 0 && now >= u.loginUntil) {
      users_.Say(id, kLoginTimeout);
      EndUser(id, SessionEnd::kLoginTimeout);
    }
    int64_t idle = IdleDeadline(id, u);
    if (idle != 0 && now >= idle) {
      users_.Say(id, kIdleTimeout);
      EndUser(id, SessionEnd::kIdleTimeout);
    }
  }
  // Users who came while no extension was registered wait --wait seconds for one.
  if (!extensions_.AnyRegistered()) {
    for (int id : std::deque<int>(seats_.waiting()))
      if (int64_t until = users_.Find(id)->waitUntil; until != 0 && now >= until) {
        users_.Say(id, kNoExtension);
        EndUser(id, SessionEnd::kNoExtension);
      }
  }
  extensions_.Expire(now);
}

// A user leaves when the connection broke, when their session is over and said (or the rest
// could not be said in time), or when their input has ended and everything they sent has been
// answered.
bool HostServer::Done(int id, const User& u, int64_t now) const {
  if (u.gone) return true;
  if (u.phase == UserPhase::kClosing && now >= u.closeBy) return true;
  if (!u.out.empty()) return false;
  if (u.phase == UserPhase::kClosing) return true;
  int ext = seats_.ExtensionOf(id);
  bool answering = ext >= 0 && extensions_.Answering(ext);
  return u.eof && u.lines.empty() && !answering;
}

// --max-users counts the users who are still there: one who is done leaves the table only at
// the end of the loop's step, and a station that came and went in one read of the TNC must not
// keep the next one out.
bool HostServer::RoomForOneMore() const {
  int64_t now = MonotonicMs();
  size_t there = 0;
  for (const auto& [id, u] : users_.all())
    if (!Done(id, u, now)) ++there;
  return there < static_cast<size_t>(o_.maxUsers);
}

// Users who are done leave; the stdio user takes the host with them.
void HostServer::RemoveDoneUsers(int64_t now) {
  std::vector<int> done;
  for (const auto& [id, u] : users_.all())
    if (Done(id, u, now)) done.push_back(id);
  for (int id : done) {
    User& u = *users_.Find(id);
    if (u.end == SessionEnd::kNone) u.end = SessionEnd::kLeft;
    std::string why =
        u.end == SessionEnd::kQuit && !u.endReason.empty() ? u.endReason : SessionEndName(u.end);
    Log("user " + (u.call.empty() ? std::string("?") : u.call) + " leaves (" + why + ", " +
        std::to_string((now - u.since) / 1000) + " s) from " + u.peer);
    if (u.endsHost) stop_ = true;
    int ext = seats_.RemoveUser(id);
    users_.Remove(id);
    if (ext >= 0) OfferIfFree(ext);
  }
}

// ---- Radio users ----

void HostServer::ServeRadio() {
  if (!agw_) return;
  agw_->Tick();
  std::erase_if(radioUsers_, [&](const auto& e) { return users_.Find(e.second) == nullptr; });
  for (AgwEvent& e : agw_->TakeEvents()) {
    if (e.kind == AgwEvent::Kind::kLog) {
      Log(e.text);
      continue;
    }
    if (e.kind == AgwEvent::Kind::kConnected) {
      // The link says who calls; the call is checked as a TCP user's would be.
      std::string peer = PrintableTncText(e.text) + " on radio port " + std::to_string(e.port + 1);
      LogConnection(peer);
      std::optional<std::string> call = CheckCallSign(e.text);
      SessionEnd refused = !call               ? SessionEnd::kBadCall
                           : !RoomForOneMore() ? SessionEnd::kTooMany
                                               : SessionEnd::kNone;
      if (refused == SessionEnd::kNone) {
        radioUsers_[e.link] = AddUser(RadioUserPort(*agw_, e.link), o_.agw, call, peer);
        continue;
      }
      Log("user from " + peer + " refused (" + SessionEndName(refused) + ")");
      agw_->Send(e.link, o_.agw.ToUser(refused == SessionEnd::kBadCall ? kBadCall : kTooMany));
      agw_->Disconnect(e.link, /*drain=*/true);
      continue;
    }
    auto it = radioUsers_.find(e.link);
    if (it == radioUsers_.end() || users_.Find(it->second) == nullptr) continue;
    int id = it->second;
    if (e.kind == AgwEvent::Kind::kLeft || e.kind == AgwEvent::Kind::kGone) {
      // The station disconnected (or the link was lost on the air), or the TNC went away.
      UserGone(id, e.kind == AgwEvent::Kind::kLeft ? SessionEnd::kLeft : SessionEnd::kGone);
      radioUsers_.erase(it);
      continue;
    }
    UserBytes(id, e.text);
    if (User* u = users_.Find(id); u != nullptr && u->lines.size() > kMaxRadioLines) {
      Log("user " + u->call + " sends more than is handled");
      UserGone(id);
    }
  }
}

// ---- Extensions ----

void HostServer::HandleExtensionEvents() {
  while (auto e = extensions_.NextEvent()) {
    int ext = e->extension;
    // Output and returns for a user who has left, or was moved off, are dropped.
    bool forUser = users_.Find(e->user) != nullptr && seats_.ExtensionOf(e->user) == ext;
    switch (e->kind) {
      case ExtensionEvent::Kind::kRegistered:
        OfferIfFree(ext);
        break;
      case ExtensionEvent::Kind::kOutput:
        if (forUser) {
          const OutputFrame& out = e->output;
          const std::string& call = users_.Find(e->user)->call;
          // Collected until the entry call returns, so that one answer leaves in few packets.
          users_.Say(e->user, out.CL == 1 ? ExpandPrompt(out.Text, call, o_.hostCall) : out.Text,
                     /*flush=*/false);
        }
        break;
      case ExtensionEvent::Kind::kReturn:
        if (forUser) {
          users_.Find(e->user)->activeAt = MonotonicMs();
          users_.Flush(e->user);
          if (e->flag == 1) {
            // A viewer that says why (a load that failed, an error) is logged in its words.
            users_.Find(e->user)->endReason = PrintableTncText(e->reason);
            EndUser(e->user, SessionEnd::kQuit);
          }
        }
        OfferIfFree(ext);
        break;
      case ExtensionEvent::Kind::kGone:
        ExtensionGone(ext, e->registered);
        break;
    }
  }
}

// A viewer that goes away affects only its own user. When the last one is gone, those waiting
// are told as well.
void HostServer::ExtensionGone(int extension, bool registered) {
  int user = seats_.RemoveExtension(extension);
  if (user >= 0) {
    users_.Say(user, kGone);
    EndUser(user, SessionEnd::kExtensionGone);
  }
  if (!registered || extensions_.AnyRegistered()) return;
  for (int id : std::deque<int>(seats_.waiting())) {
    users_.Say(id, kGone);
    EndUser(id, SessionEnd::kExtensionGone);
  }
}

void HostServer::OfferIfFree(int extension) {
  if (!extensions_.Registered(extension) || extensions_.Answering(extension) ||
      seats_.UserIn(extension) >= 0)
    return;
  if (seats_.Offer(extension))
    Detail("extension " + std::to_string(extensions_.Number(extension)) + " free");
}

// Every free extension takes the user who has waited longest, with a session of their own.
void HostServer::LetUsersIn() {
  while (auto seat = seats_.Next()) {
    User& u = *users_.Find(seat->user);
    u.phase = UserPhase::kInside;
    u.activeAt = MonotonicMs();
    Detail("user " + u.call + " goes into extension " +
           std::to_string(extensions_.Number(seat->extension)));
    extensions_.Call(seat->extension, 1, {}, seat->user,
                     MonotonicMs() + int64_t{o_.entryTimeoutSeconds} * 1000);
  }
}

// One line at a time for each extension, as the user typed it, with a CR when there is room.
void HostServer::HandLinesOver() {
  for (const auto& [id, user] : users_.all()) {
    int ext = seats_.ExtensionOf(id);
    if (user.phase != UserPhase::kInside || user.lines.empty() || ext < 0 ||
        extensions_.Answering(ext))
      continue;
    User& u = *users_.Find(id);
    std::string text = std::move(u.lines.front());
    u.lines.pop_front();
    if (text.size() < kMaxHostText) text += '\r';
    // A registration without a line entry gets no lines: they are dropped.
    extensions_.Call(ext, 2, text, id, MonotonicMs() + int64_t{o_.entryTimeoutSeconds} * 1000);
  }
}

}  // namespace hop
