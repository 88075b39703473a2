// Going resident: register with the host terminal program over its socket; on success the
// started process ends at once and a detached child, which made the registration, keeps the
// socket and the viewer's state and serves the host's entry calls until the host closes the
// connection.
#include "viewer/remote/resident.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "common/host_socket.h"
#include "common/log_writer.h"
#include "common/program_exit.h"
#include "viewer/remote/host_interface.h"
#include "viewer/remote/host_socket_link.h"
#include "viewer/remote/remote_dialogue.h"

namespace hop {
namespace {

// Closes every descriptor above standard error but those in `keep`: what the starter left open
// (a pipe of its shell, a file of its own) must not stay open for as long as the viewer runs.
void CloseInherited(std::vector<int> keep) {
  std::vector<int> open;
  if (DIR* dir = opendir("/proc/self/fd")) {
    int own = dirfd(dir);
    while (dirent* entry = readdir(dir)) {
      int fd = std::atoi(entry->d_name);
      if (fd > 2 && fd != own) open.push_back(fd);
    }
    closedir(dir);
  }
  for (int fd : open)
    if (std::find(keep.begin(), keep.end(), fd) == keep.end()) close(fd);
}

// The child leaves the terminal and the caller's standard input and output. It keeps standard
// error, where it reports the queries that failed (a service manager logs it), and of the other
// descriptors only those in `keep`.
void Detach(std::vector<int> keep) {
  setsid();
  signal(SIGPIPE, SIG_IGN);
  int null = open("/dev/null", O_RDWR);
  if (null >= 0) {
    for (int fd = 0; fd <= 1; ++fd) dup2(null, fd);
    if (null > 2) close(null);
  }
  CloseInherited(std::move(keep));
}

// Only the viewer's own user may be its host, as only that user may register with a host: a
// socket that someone else put at the host's path is treated as no host at all.
bool HostIsOwnUser(int fd) {
  ucred peer{};
  socklen_t length = sizeof peer;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == geteuid();
}

// The data directory as the log names it: the current one spelled out.
std::string DataDirForLog(const Viewer& v, const ConsoleCharset& charset) {
  if (!v.files.DataDir.empty()) return v.files.DataDir;
  char here[4096];
  if (getcwd(here, sizeof here) == nullptr) return "./";
  return charset.ToCp437(here) + "/";
}

// In the child: registers; on success detaches, reports and serves until the host closes the
// socket. On failure the child ends at once, printing nothing; the started process goes on.
void ServeAsResident(Viewer& v, int report) {
  int fd = ConnectTrustedHostSocket(HostSocketPathFromEnvironment());
  if (fd >= 0 && !HostIsOwnUser(fd)) {
    close(fd);
    fd = -1;
  }
  SocketHostLink link(fd);
  HostInterface iface(link, static_cast<uint16_t>(getpid() & 0xFFFF));
  RemoteDialogue dialogue(iface.SessionEndFlag);
  ConsoleCharset charset = ConsoleCharset::FromEnvironment();
  LogWriter log(charset);
  dialogue.errorLog = &log;
  dialogue.sessionLog = &log;
  bool registered = fd >= 0 && iface.RegisterWithHost([&] { StartRemoteSession(v, dialogue); },
                                                      [&](const std::string& line) {
                                                        HandleRemoteLine(v, dialogue, line);
                                                      },
                                                      nullptr, nullptr);
  if (!registered) {
    if (fd >= 0) close(fd);
    close(report);
    // The forked child must never return into its caller's code: in a process that runs the
    // viewer in-process (a test, a fuzzer) that would be a second copy of the caller.
    _exit(0);
  }
  Detach({fd, report, v.stationList.fd()});
  // Logged before the started process returns, so that whoever started it finds the line.
  std::string number = std::to_string(iface.registrationNumber());
  log.Line("hopwatch: registered as extension " + number + " with the host at " +
           charset.ToCp437(HostSocketPathFromEnvironment()) + " (pid " + std::to_string(getpid()) +
           ", data " + DataDirForLog(v, charset) + ")");
  dialogue.logPrefix = "hopwatch: extension " + number + ": ";
  const char yes = 1;
  ssize_t ignored = write(report, &yes, 1);
  (void)ignored;
  close(report);
  v.out.set_host(&iface);
  std::string why = ServeHostEntries(link, iface);
  v.out.set_host(nullptr);
  log.Line(dialogue.logPrefix + "ends: " + why);
  close(fd);
}

}  // namespace

// The process that stays resident registers itself, so that the host sees its process id (the
// peer credentials of a socket are those of the process that connected): a child is forked
// first and tells the started process over a pipe whether the host took it.
bool TryGoResident(Viewer& v) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return false;
  pid_t child = fork();
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    return false;
  }
  if (child > 0) {
    close(report[1]);
    char registered = 0;
    ssize_t n;
    do n = read(report[0], &registered, 1);
    while (n < 0 && errno == EINTR);
    close(report[0]);
    if (n == 1 && registered == 1) return true;
    waitpid(child, nullptr, 0);
    return false;
  }
  close(report[0]);
  // A fatal condition while serving ends the resident process here, like the end of serving;
  // its report has nowhere to go once the process is detached.
  int status = 0;
  try {
    ServeAsResident(v, report[1]);
  } catch (const ProgramExit& e) {
    status = e.status;
  } catch (...) {
    status = 1;
  }
  _exit(status);
}

}  // namespace hop
