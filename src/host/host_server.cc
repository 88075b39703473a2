#include "host/host_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/atomic_file.h"
#include "common/host_socket.h"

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

// The far addresses hophost hands out. Nothing calls them: they are tokens.
constexpr uint16_t kHostSegment = 0xF000;
constexpr uint32_t kOutputRoutine = FarAddress(kHostSegment, 0x0100);

int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
}

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

HostServer::~HostServer() {
  for (auto& [id, c] : conns_) close(c.fd);
  for (auto& [id, u] : users_)
    if (u.tcp) close(u.inFd);
  if (tcpFd_ >= 0) close(tcpFd_);
  if (signalFd_ >= 0) close(signalFd_);
  if (stdoutFlags_ >= 0) fcntl(1, F_SETFL, stdoutFlags_);  // the descriptor may be a shared tty
  if (ext_.fd >= 0) {
    RemoveExtensionSocket(o_.socketPath, ext_);
    close(ext_.fd);
  }
}

void HostServer::Log(const std::string& text) const {
  if (o_.verbose) std::fprintf(stderr, "hophost: %s\n", text.c_str());
}

std::string HostServer::Open() {
  signal(SIGPIPE, SIG_IGN);
  sigset_t mask;
  sigemptyset(&mask);
  sigaddset(&mask, SIGINT);
  sigaddset(&mask, SIGTERM);
  sigaddset(&mask, SIGHUP);
  sigprocmask(SIG_BLOCK, &mask, nullptr);
  signalFd_ = signalfd(-1, &mask, SFD_CLOEXEC | SFD_NONBLOCK);
  if (signalFd_ < 0) return std::string("signalfd: ") + std::strerror(errno);

  ext_ = ListenExtensionSocket(o_.socketPath);
  if (ext_.fd < 0) return ext_.error;
  Log("extension socket " + o_.socketPath);

  if (o_.port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(*o_.port));
    if (inet_pton(AF_INET, o_.listenAddress.c_str(), &addr.sin_addr) != 1)
      return "not an IPv4 address: " + o_.listenAddress;
    tcpFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    int one = 1;
    setsockopt(tcpFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (tcpFd_ < 0 || bind(tcpFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(tcpFd_, 16) != 0)
      return o_.listenAddress + ":" + std::to_string(*o_.port) + ": " + std::strerror(errno);
    socklen_t len = sizeof addr;
    getsockname(tcpFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    int port = ntohs(addr.sin_port);
    Log("users on " + o_.listenAddress + ":" + std::to_string(port));
    if (!o_.portFile.empty()) {
      AtomicFileWriter w;
      if (w.Open(o_.portFile) != 0 || w.Write(std::to_string(port) + "\n") != 0 || w.Commit() != 0)
        return o_.portFile + ": cannot write the port file";
    }
  }
  if (!o_.agwHost.empty())
    agw_ = std::make_unique<AgwLink>(AgwLinkOptions{o_.agwHost, o_.agwPort, o_.agwCall, o_.paclen});
  if (o_.stdioCall) {
    stdoutFlags_ = fcntl(1, F_GETFL);
    SetNonBlocking(1);
    AddUser(0, 1, false, o_.stdioCall);
  }
  return {};
}

void HostServer::AddUser(int inFd, int outFd, bool tcp, std::optional<std::string> call,
                         int radioLink) {
  int id = nextId_++;
  User& u = users_[id];
  u.inFd = inFd;
  u.outFd = outFd;
  u.tcp = tcp;
  u.radioLink = radioLink;
  if (call) {
    u.call = *call;
    Log("user " + u.call + " comes in");
    Enter(id);
  } else {
    Say(id, kAskCall);
  }
}

void HostServer::AcceptTcpUser() {
  int fd = accept4(tcpFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) return;
  if (users_.size() >= kMaxUsers) {
    std::string text = o_.tcp.ToUser(kTooMany);
    send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    close(fd);
    return;
  }
  // Answers are written whole; waiting for more to send would only delay them.
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  AddUser(fd, fd, true, std::nullopt);
}

void HostServer::AcceptExtension() {
  int fd = accept4(ext_.fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) return;
  // The socket's mode already keeps others out; the peer's user is checked all the same.
  ucred cred{};
  socklen_t len = sizeof cred;
  if (conns_.size() >= kMaxExtensionConnections ||
      getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != geteuid()) {
    close(fd);
    return;
  }
  ExtensionConn& c = conns_[nextId_++];
  c.fd = fd;
  c.pid = cred.pid;
}

void HostServer::Answer(int id, const CallFrame& call) {
  AnswerFrame a;
  a.AX = kHostPresent;
  switch (call.AX) {
    case kInstallCheck:
      a.BH = 1;  // interface version 1.0
      a.BL = 0;
      break;
    case kHostCallDF02:
    case kHostCallDF01:
    case kHostCallDF05:
      a.ES = kHostSegment;
      a.BX = call.AX & 0xFF;
      if (call.AX == kHostCallDF05 && id == registeredConn_ && active_ != id) {
        active_ = id;
        Log("extension registered, number " + std::to_string(registrationNumber_) + ", pid " +
            std::to_string(conns_[id].pid));
      }
      break;
    case kRegister:
      if (registeredConn_ >= 0 && registeredConn_ != id) {
        a.AX = 0;  // one extension at a time
        break;
      }
      registeredConn_ = id;
      record_ = call.Record.value_or(RegistrationRecord{});
      registrationNumber_ = static_cast<uint8_t>(registrationNumber_ % 255 + 1);
      a.ES = SegmentOf(kOutputRoutine);
      a.BX = OffsetOf(kOutputRoutine);
      a.CL = registrationNumber_;
      break;
    default:
      a.AX = call.AX;  // not ours: AX comes back unchanged
  }
  if (!WriteFrame(conns_[id].fd, a)) CloseExtension(id);
}

bool HostServer::HandleFrame(int id, const HostFrame& frame) {
  if (const auto* call = std::get_if<CallFrame>(&frame)) {
    Answer(id, *call);
    return true;
  }
  // Output and returns belong to an entry call in progress, on the registered connection.
  if (id != active_ || !pending_) return false;
  if (const auto* out = std::get_if<OutputFrame>(&frame)) {
    auto it = users_.find(pending_->user);
    if (it != users_.end() && !it->second.gone) {
      const std::string& call = it->second.call;
      // Collected until the entry call returns, so that one answer leaves in few packets.
      Say(it->first, out->CL == 1 ? ExpandPrompt(out->Text, call, o_.hostCall) : out->Text,
          /*flush=*/false);
    }
    return true;
  }
  if (const auto* ret = std::get_if<ReturnFrame>(&frame)) {
    int user = pending_->user;
    pending_.reset();
    if (users_.count(user) != 0) FlushUser(user);
    if (ret->BL == 1 && users_.count(user) != 0) EndUser(user);
    return true;
  }
  return false;
}

void HostServer::ReadExtension(int id) {
  ExtensionConn& c = conns_[id];
  char buf[2 * kMaxFrameSize];
  size_t room = sizeof buf - c.in.size();
  ssize_t r = read(c.fd, buf, room);
  if (r < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (r <= 0) return CloseExtension(id);
  c.in.append(buf, static_cast<size_t>(r));
  while (conns_.count(id) != 0) {
    std::string& in = conns_[id].in;
    DecodedFrame d = DecodeFrame(in);
    if (d.status == FrameStatus::kNeedMore) return;
    if (d.status == FrameStatus::kBad) {
      Log("malformed frame from an extension connection");
      return CloseExtension(id);
    }
    in.erase(0, d.used);
    if (!HandleFrame(id, d.frame)) {
      Log("unexpected frame from an extension connection");
      return CloseExtension(id);
    }
  }
}

void HostServer::CloseExtension(int id) {
  auto it = conns_.find(id);
  if (it == conns_.end()) return;
  close(it->second.fd);
  conns_.erase(it);
  if (id != registeredConn_) return;
  registeredConn_ = -1;
  bool wasActive = active_ == id;
  active_ = -1;
  pending_.reset();
  record_ = RegistrationRecord{};
  if (!wasActive) return;
  Log("extension gone");
  if (inside_ >= 0) {
    Say(inside_, kGone);
    EndUser(inside_);
  }
  while (!waiting_.empty()) {
    int u = waiting_.front();
    Say(u, kGone);
    EndUser(u);
  }
}

void HostServer::Say(int id, std::string_view cp437, bool flush) {
  User& u = users_[id];
  if (u.gone) return;
  u.out += CodecOf(u).ToUser(cp437);
  if (flush || u.out.size() >= kFlushAt) FlushUser(id);
}

void HostServer::FlushUser(int id) {
  User& u = users_[id];
  if (u.radioLink >= 0 && !u.gone) {
    // The link holds it until the channel takes it; the bound counts what it holds.
    agw_->Send(u.radioLink, u.out);
    u.out.clear();
    if (agw_->Unsent(u.radioLink) > kMaxUserOutput) u.gone = true;
    return;
  }
  while (!u.out.empty() && !u.gone) {
    ssize_t r = u.tcp ? send(u.outFd, u.out.data(), u.out.size(), MSG_NOSIGNAL)
                      : write(u.outFd, u.out.data(), u.out.size());
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (r <= 0)
      u.gone = true;
    else
      u.out.erase(0, static_cast<size_t>(r));
  }
  if (u.out.size() > kMaxUserOutput) u.gone = true;
}

void HostServer::ReadUser(int id) {
  User& u = users_[id];
  char buf[4096];
  ssize_t r = read(u.inFd, buf, sizeof buf);
  if (r < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (r <= 0) {
    (r == 0 ? u.eof : u.gone) = true;
    return;
  }
  FeedUser(id, std::string_view(buf, static_cast<size_t>(r)));
}

void HostServer::FeedUser(int id, std::string_view bytes) {
  std::vector<std::string> lines;
  users_[id].assembler.Feed(bytes, lines);
  for (auto& line : lines)
    if (users_.count(id) != 0) UserLine(id, CodecOf(users_[id]).FromUser(line));
}

void HostServer::UserLine(int id, std::string line) {
  User& u = users_[id];
  switch (u.phase) {
    case Phase::AskCall:
      if (auto call = CheckCallSign(line)) {
        u.call = *call;
        Log("user " + u.call + " comes in");
        return Enter(id);
      }
      Say(id, kBadCall);
      if (++u.tries >= kCallSignTries) return EndUser(id);
      return Say(id, kAskCall);
    case Phase::Waiting:
    case Phase::Inside:
      u.lines.push_back(std::move(line));
      return;
    case Phase::Closing:
      return;
  }
}

void HostServer::Enter(int id) {
  User& u = users_[id];
  if (!ExtensionReady() && o_.waitSeconds == 0) {
    Say(id, kNoExtension);
    return EndUser(id);
  }
  u.phase = Phase::Waiting;
  waiting_.push_back(id);
  if (!ExtensionReady()) {
    u.waitUntil = NowMs() + int64_t{o_.waitSeconds} * 1000;
    Say(id, kWaitExtension);
  } else if (inside_ >= 0 || waiting_.size() > 1) {
    Say(id, kBusy);
  }
}

void HostServer::EndUser(int id) {
  User& u = users_[id];
  u.phase = Phase::Closing;
  u.lines.clear();
  std::erase(waiting_, id);
  if (inside_ == id) inside_ = -1;
}

void HostServer::Advance() {
  int64_t now = NowMs();
  // Users who are gone or done leave; the stdio user takes the host with them.
  for (auto it = users_.begin(); it != users_.end();) {
    User& u = it->second;
    if (!Done(it->first, u)) {
      ++it;
      continue;
    }
    Log("user " + (u.call.empty() ? std::string("?") : u.call) + " leaves");
    if (inside_ == it->first) inside_ = -1;
    std::erase(waiting_, it->first);
    if (u.radioLink >= 0)
      agw_->Disconnect(u.radioLink, /*drain=*/!u.gone);  // Q: the farewell goes out first
    else if (u.tcp)
      close(u.inFd);
    else
      stop_ = true;
    it = users_.erase(it);
  }
  if (!ExtensionReady()) {
    for (int id : std::deque<int>(waiting_))
      if (now >= users_[id].waitUntil) {
        Say(id, kNoExtension);
        EndUser(id);
      }
  }
  if (pending_ && now >= pending_->deadline) {
    Log("entry call timed out");
    CloseExtension(active_);
  }
  if (!ExtensionReady() || pending_) return;
  int64_t deadline = now + int64_t{o_.entryTimeoutSeconds} * 1000;
  if (inside_ < 0 && !waiting_.empty()) {
    inside_ = waiting_.front();
    waiting_.pop_front();
    users_[inside_].phase = Phase::Inside;
    if (record_.Entry[0] != 0) {
      pending_ = PendingCall{inside_, deadline};
      if (!WriteFrame(conns_[active_].fd, EntryFrame{1, {}})) return CloseExtension(active_);
      return;
    }
  }
  if (inside_ < 0) return;
  User& u = users_[inside_];
  if (u.lines.empty()) return;
  std::string text = std::move(u.lines.front());
  u.lines.pop_front();
  if (record_.Entry[1] == 0) return;
  if (text.size() < kMaxHostText) text += '\r';
  pending_ = PendingCall{inside_, deadline};
  if (!WriteFrame(conns_[active_].fd, EntryFrame{2, text})) CloseExtension(active_);
}

void HostServer::ServeRadio() {
  if (!agw_) return;
  agw_->Tick();
  for (AgwEvent& e : agw_->TakeEvents()) {
    if (e.kind == AgwEvent::Kind::kLog) {
      Log(e.text);
      continue;
    }
    if (e.kind == AgwEvent::Kind::kConnected) {
      // The link says who calls; the call is checked as a TCP user's would be.
      std::optional<std::string> call = CheckCallSign(e.text);
      std::string_view refusal = !call ? kBadCall : users_.size() >= kMaxUsers ? kTooMany : "";
      if (refusal.empty()) {
        AddUser(-1, -1, false, call, e.link);
        continue;
      }
      Log("radio link from " + (call ? *call : std::string("a bad call")) + " refused");
      agw_->Send(e.link, o_.agw.ToUser(refusal));
      agw_->Disconnect(e.link, /*drain=*/true);
      continue;
    }
    for (auto& [id, u] : users_) {
      if (u.radioLink != e.link || u.gone) continue;
      if (e.kind == AgwEvent::Kind::kGone) {
        u.gone = true;  // disconnected by the station, or lost: nothing more reaches it
      } else {
        FeedUser(id, e.text);
        if (users_[id].lines.size() > kMaxRadioLines) {
          Log("user " + users_[id].call + " sends more than is handled");
          users_[id].gone = true;
        }
      }
      break;
    }
  }
}

// A user leaves when the connection broke, when their session is over and said, or when their
// input has ended and everything they sent has been answered.
bool HostServer::Done(int id, const User& u) const {
  if (u.gone) return true;
  if (!u.out.empty()) return false;
  if (u.phase == Phase::Closing) return true;
  bool answering = pending_ && pending_->user == id;
  return u.eof && u.lines.empty() && !answering;
}

int HostServer::PollTimeout() const {
  int64_t now = NowMs();
  int64_t next = -1;
  auto consider = [&](int64_t t) {
    if (next < 0 || t < next) next = t;
  };
  if (pending_) consider(pending_->deadline);
  if (!ExtensionReady())
    for (int id : waiting_) consider(users_.at(id).waitUntil);
  for (const auto& [id, u] : users_)
    if (Done(id, u)) consider(now);
  // Lines waiting while nothing is in progress are handed over at once.
  if (ExtensionReady() && !pending_ && (inside_ >= 0 || !waiting_.empty())) consider(now);
  if (agw_ && agw_->NextWakeMs() >= 0) consider(agw_->NextWakeMs());
  if (next < 0) return -1;
  return static_cast<int>(std::max<int64_t>(0, next - now));
}

void HostServer::BuildPoll(std::vector<pollfd>& fds, std::vector<std::pair<char, int>>& who) {
  auto add = [&](int fd, short events, char kind, int id) {
    fds.push_back(pollfd{fd, events, 0});
    who.emplace_back(kind, id);
  };
  add(signalFd_, POLLIN, 's', 0);
  add(ext_.fd, POLLIN, 'e', 0);
  if (tcpFd_ >= 0) add(tcpFd_, POLLIN, 't', 0);
  if (agw_ && agw_->fd() >= 0) add(agw_->fd(), agw_->events(), 'a', 0);
  for (const auto& [id, c] : conns_) add(c.fd, POLLIN, 'c', id);
  for (const auto& [id, u] : users_) {
    if (u.gone || u.radioLink >= 0) continue;
    bool reading = !u.eof && u.phase != Phase::Closing && u.lines.size() < kMaxQueuedLines;
    if (reading) add(u.inFd, POLLIN, 'i', id);
    if (!u.out.empty()) add(u.outFd, POLLOUT, 'o', id);
  }
}

int HostServer::Run() {
  Advance();
  while (!stop_) {
    std::vector<pollfd> fds;
    std::vector<std::pair<char, int>> who;
    BuildPoll(fds, who);
    int r = poll(fds.data(), fds.size(), PollTimeout());
    if (r < 0 && errno != EINTR) return 1;
    for (size_t i = 0; r > 0 && i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      auto [kind, id] = who[i];
      switch (kind) {
        case 's':
          stop_ = true;
          break;
        case 'e':
          AcceptExtension();
          break;
        case 't':
          AcceptTcpUser();
          break;
        case 'c':
          if (conns_.count(id) != 0) ReadExtension(id);
          break;
        case 'i':
          if (users_.count(id) != 0 && !users_[id].gone) ReadUser(id);
          break;
        case 'o':
          if (users_.count(id) != 0) FlushUser(id);
          break;
        case 'a':
          agw_->Ready();
          break;
      }
    }
    ServeRadio();
    Advance();
  }
  Log("host ends");
  return status_;
}

}  // namespace hop
