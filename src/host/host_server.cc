#include "host/host_server.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/atomic_file.h"
#include "common/monotonic_clock.h"
#include "common/signal_fd.h"
#include "host/listeners.h"
#include "host/user_ports.h"

namespace hop {
namespace {

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Whether two descriptors are the same file. The log must never reach the stdio user, whose
// connection standard error may be: inetd and ax25d hand a service the connection as all three.
bool SameFile(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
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

}  // namespace hop
