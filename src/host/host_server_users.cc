// HostServer's users: a TCP user accepted, what users send, the call sign asked for, the queue
// for an extension, the timeouts, and the users who leave.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <deque>

#include "common/monotonic_clock.h"
#include "host/host_server.h"
#include "host/host_texts.h"
#include "host/user_ports.h"

namespace hop {
namespace {

std::string PeerOf(const sockaddr_in& a) {
  char ip[INET_ADDRSTRLEN] = "?";
  inet_ntop(AF_INET, &a.sin_addr, ip, sizeof ip);
  return std::string(ip) + ":" + std::to_string(ntohs(a.sin_port));
}

}  // namespace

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

}  // namespace hop
