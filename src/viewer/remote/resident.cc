// Going resident: register with the host terminal program over its socket; on success the
// started process ends at once and a detached child, which made the registration, keeps the
// socket and the viewer's state and serves the host's entry calls until the host closes the
// connection or a signal stops it.
#include "viewer/remote/resident.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/host_socket.h"
#include "common/log_writer.h"
#include "common/program_exit.h"
#include "viewer/core/fast_file.h"
#include "viewer/remote/host_interface.h"
#include "viewer/remote/host_socket_link.h"
#include "viewer/remote/remote_dialogue.h"
#include "viewer/remote/resident_log.h"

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

// The child leaves the terminal and everything of its starter: standard input and output go to
// /dev/null, standard error becomes the log (the journal or a file kept, the --log file) or
// /dev/null, and of the other descriptors only those in `keep` stay.
void Detach(ResidentLog log, int logFile, std::vector<int> keep) {
  setsid();
  signal(SIGPIPE, SIG_IGN);
  int null = open("/dev/null", O_RDWR);
  if (null >= 0) {
    for (int fd = 0; fd <= 1; ++fd) dup2(null, fd);
    if (log == ResidentLog::kSystemLog || log == ResidentLog::kNowhere) dup2(null, 2);
    if (null > 2) close(null);
  }
  if (log == ResidentLog::kLogFile && logFile >= 0) dup2(logFile, 2);
  CloseInherited(std::move(keep));
}

bool SameFile(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  return a >= 0 && b >= 0 && fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// SIGTERM (what a service manager sends to stop), SIGINT and SIGHUP end the resident viewer
// between two entry calls, so that its end is logged; they arrive on the descriptor.
int StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, s);
  if (sigprocmask(SIG_BLOCK, &set, nullptr) != 0) return -1;
  return signalfd(-1, &set, SFD_CLOEXEC);
}

std::string UserName(uid_t uid) {
  passwd entry{};
  passwd* found = nullptr;
  char buffer[4096];
  if (getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
    return found->pw_name;
  return "mit der Nummer " + std::to_string(uid);
}

// Who owns the socket at `path` ("der Socket") or, when the socket cannot be seen, the folder it
// lies in ("sein Ordner"); empty when neither can be looked at or they are the viewer's own.
std::string OtherOwner(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) == 0)
    return st.st_uid == geteuid() ? "" : "der Socket geh\x94rt dem Benutzer " + UserName(st.st_uid);
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  if (stat(dir.c_str(), &st) == 0 && st.st_uid != geteuid())
    return "sein Ordner geh\x94rt dem Benutzer " + UserName(st.st_uid);
  return {};
}

// The host's socket when its host runs as the viewer's own user, as only that user may register
// with it: a socket of another user is treated as no host at all. `refusal` then says why, in
// German, for the starter, and names the host's user.
int ConnectOwnHost(const std::string& path, const ConsoleCharset& charset, std::string& refusal) {
  errno = 0;
  int fd = ConnectTrustedHostSocket(path);
  std::string where = charset.ToCp437(path);
  if (fd < 0) {
    if (errno == EACCES) {
      refusal = "kein Zugriff auf den Socket " + where + " (" + std::strerror(EACCES) + ")";
      if (std::string owner = OtherOwner(path); !owner.empty())
        refusal += ": " + owner +
                   ", und das Host-Programm nimmt nur Anmeldungen seines eigenen Benutzers an";
    }
    return -1;
  }
  ucred peer{};
  socklen_t length = sizeof peer;
  bool known = getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0;
  if (known && peer.uid == geteuid()) return fd;
  close(fd);
  if (known)
    refusal = "das Host-Programm an " + where + " l\x84uft als Benutzer " + UserName(peer.uid) +
              ", nicht als " + UserName(geteuid()) +
              ", und nimmt nur Anmeldungen seines eigenen Benutzers an";
  return -1;
}

// The data directory as the log names it: the current one spelled out.
std::string DataDirForLog(const Viewer& v, const ConsoleCharset& charset) {
  if (!v.files.DataDir.empty()) return v.files.DataDir;
  char here[4096];
  if (getcwd(here, sizeof here) == nullptr) return "./";
  return charset.ToCp437(here) + "/";
}

// What the sysop should know at once about the data the sessions will load: a fast-load file
// that cannot be loaded turns every user away while the viewer shows as registered.
std::string DataWarning(Viewer& v) {
  if (!LoadFastFile(v)) return "sessions cannot start now: " + LoadErrorReport(v.fast);
  if (int error = v.stationList.error(); error != 0)
    return "station reports will fail now: " + v.stationList.path() +
           " cannot be opened: " + std::strerror(error);
  return {};
}

// In the child: registers; on success detaches, reports and serves until the host closes the
// socket or a signal stops it. On failure the child ends at once; the started process goes on.
void ServeAsResident(Viewer& v, int report, int logFile) {
  ConsoleCharset charset = ConsoleCharset::FromEnvironment();
  // The starter's standard error, for what is said before the start returns; nothing goes
  // there when it is a remote user's connection (inetd, ax25d).
  int starterFd = StandardErrorIsTheConnection() ? -1 : 2;
  std::string path = HostSocketPathFromEnvironment();
  std::string refusal;
  int fd = ConnectOwnHost(path, charset, refusal);
  SocketHostLink link(fd);
  HostInterface iface(link, static_cast<uint16_t>(getpid() & 0xFFFF));
  RemoteDialogue dialogue(iface.SessionEndFlag);
  bool registered = fd >= 0 && iface.RegisterWithHost([&] { StartRemoteSession(v, dialogue); },
                                                      [&](const std::string& line) {
                                                        HandleRemoteLine(v, dialogue, line);
                                                      },
                                                      nullptr, nullptr);
  if (!registered) {
    if (!refusal.empty()) LogWriter(charset, starterFd, false).Line("hopwatch: " + refusal);
    if (fd >= 0) close(fd);
    close(report);
    // The forked child must never return into its caller's code: in a process that runs the
    // viewer in-process (a test, a fuzzer) that would be a second copy of the caller.
    _exit(0);
  }
  int stop = StopSignals();
  std::string number = std::to_string(iface.registrationNumber());
  dialogue.logPrefix = "hopwatch: extension " + number + ": ";
  std::vector<std::string> lines = {
      "hopwatch: registered as extension " + number + " with the host at " + charset.ToCp437(path) +
      " (pid " + std::to_string(getpid()) + ", data " + DataDirForLog(v, charset) + ")"};
  if (std::string warning = DataWarning(v); !warning.empty())
    lines.push_back(dialogue.logPrefix + "warning: " + warning);
  // Written before the started process returns, so that whoever started it finds the lines.
  LogWriter starter(charset, starterFd);
  for (const std::string& line : lines) starter.Line(line);

  ResidentLog target = ChooseResidentLog(2, std::getenv("JOURNAL_STREAM"), logFile >= 0);
  // `--log FILE 2>>FILE` has the lines there once.
  bool written = LogIsStartersStandardError(target) || (starterFd >= 0 && SameFile(logFile, 2));
  Detach(target, logFile, {fd, report, stop, v.stationList.fd()});
  LogWriter log = target == ResidentLog::kSystemLog ? LogWriter::SystemLog(charset, "hopwatch")
                  : target == ResidentLog::kNowhere ? LogWriter(charset, -1, false)
                                                    : LogWriter(charset, 2);
  if (!written)
    for (const std::string& line : lines) log.Line(line);
  dialogue.errorLog = &log;
  dialogue.sessionLog = &log;
  dialogue.endReason = [&](const std::string& why) { iface.HostEndSession(why); };

  const char yes = 1;
  ssize_t ignored = write(report, &yes, 1);
  (void)ignored;
  close(report);
  v.out.set_host(&iface);
  std::string why = ServeHostEntries(link, iface, stop);
  v.out.set_host(nullptr);
  log.Line(dialogue.logPrefix + "ends: " + why);
  close(fd);
}

}  // namespace

// The process that stays resident registers itself, so that the host sees its process id (the
// peer credentials of a socket are those of the process that connected): a child is forked
// first and tells the started process over a pipe whether the host took it.
bool TryGoResident(Viewer& v, const ResidentOptions& options) {
  int logFile = -1;
  if (!options.logFile.empty()) {
    // Opened here, so that a log that cannot be written is said before anything registers.
    logFile = open(options.logFile.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (logFile < 0) ThrowRuntimeError(errno, "open", options.logFile);
  }
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    if (logFile >= 0) close(logFile);
    return false;
  }
  pid_t child = fork();
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    if (logFile >= 0) close(logFile);
    return false;
  }
  if (child > 0) {
    close(report[1]);
    if (logFile >= 0) close(logFile);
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
    ServeAsResident(v, report[1], logFile);
  } catch (const ProgramExit& e) {
    status = e.status;
  } catch (...) {
    status = 1;
  }
  _exit(status);
}

}  // namespace hop
