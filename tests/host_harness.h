// Helpers of the host tests: background processes that are always killed, a TCP user, and a
// scripted extension that registers on the host's socket like the resident viewer.
#pragma once
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "common/host_socket.h"
#include "util/e2e.h"

namespace hop::test {

inline int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
}

// Polls `ready` every 10 ms for at most timeoutMs.
inline bool WaitFor(const std::function<bool()>& ready, int timeoutMs = 5000) {
  int64_t end = NowMs() + timeoutMs;
  while (NowMs() < end) {
    if (ready()) return true;
    usleep(10000);
  }
  return ready();
}

// True when the peer of `fd` ends the connection within timeoutMs (what arrives before is
// dropped).
inline bool ClosedWithin(int fd, int timeoutMs = 5000) {
  std::string ignored;
  return ReadToEndWithin(fd, ignored, timeoutMs);
}

// The next connection on a listening socket, or -1 when none comes within timeoutMs.
inline int AcceptWithin(int listenFd, int timeoutMs = 5000) {
  pollfd p{listenFd, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) != 1) return -1;
  return accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
}

// CPU time (user and system) a process has used so far, in milliseconds; -1 when it is gone.
inline long ProcCpuMs(pid_t pid) {
  std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  size_t at = stat.rfind(')');
  if (at == std::string::npos) return -1;
  // After the command's ")": state is field 3, utime and stime are fields 14 and 15.
  std::vector<std::string> fields;
  size_t pos = at + 2;
  while (pos < stat.size() && fields.size() < 13) {
    size_t end = stat.find(' ', pos);
    fields.push_back(stat.substr(pos, end - pos));
    pos = end == std::string::npos ? stat.size() : end + 1;
  }
  if (fields.size() < 13) return -1;
  long ticks = std::atol(fields[11].c_str()) + std::atol(fields[12].c_str());
  return ticks * 1000 / sysconf(_SC_CLK_TCK);
}

// A "Vm..." figure of /proc/PID/status in kB, -1 when absent.
inline long ProcStatusKb(pid_t pid, const std::string& field) {
  std::string status = ReadFile("/proc/" + std::to_string(pid) + "/status");
  size_t at = status.find("\n" + field + ":");
  if (at == std::string::npos) return -1;
  return std::atol(status.c_str() + at + field.size() + 2);
}

// How many descriptors a process holds open.
inline int ProcFdCount(pid_t pid) {
  int n = 0;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    ++n;
  return n;
}

// A program running in the background; SIGKILLed when the object goes.
class Process {
 public:
  Process(const std::string& program, const std::vector<std::string>& args, const Env& env,
          const std::string& stderrFile, int stdinFd = -1, int stdoutFd = -1) {
    std::vector<std::string> envStrings = EnvStrings(env);
    pid_ = fork();
    if (pid_ == 0) {
      int null = open("/dev/null", O_RDWR);
      int err = open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(stdinFd >= 0 ? stdinFd : null, 0);
      dup2(stdoutFd >= 0 ? stdoutFd : null, 1);
      dup2(err, 2);
      Exec(program, args, "", envStrings);
    }
  }
  ~Process() { Kill(); }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }
  bool Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == 0) return true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    pid_ = -1;
    return false;
  }
  // Exit status once it has ended within timeoutMs, else nullopt.
  std::optional<int> Wait(int timeoutMs = 5000) {
    if (!WaitFor([&] { return !Running(); }, timeoutMs)) return std::nullopt;
    return status_;
  }
  void Kill() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

// Runs a program that may leave a process behind (hopwatch going resident keeps the standard
// error it was started with): standard output and error go to the files `name`.out and
// `name`.err in `dir`, so that nothing waits for what stays behind. Returns both and the exit
// status once the started process has ended (-1 when it has not within 10 s).
inline RunResult RunLeavingBackground(const std::string& program,
                                      const std::vector<std::string>& args, const Env& env,
                                      const std::string& dir, const std::string& name) {
  const std::string out = dir + "/" + name + ".out", err = dir + "/" + name + ".err";
  int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  RunResult r;
  {
    Process started(program, args, env, err, -1, outFd);
    if (outFd >= 0) close(outFd);
    r.status = started.Wait(10000).value_or(-1);
  }
  r.out = ReadFile(out);
  r.err = ReadFile(err);
  return r;
}

// Reads `fd` into `got` until `needle` has come after position `from`; false when the time is
// up or the descriptor ends first.
inline bool ReadFdUntil(int fd, std::string& got, const std::string& needle, size_t from = 0,
                        int timeoutMs = 5000) {
  int64_t end = NowMs() + timeoutMs;
  while (got.find(needle, from) == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    int left = static_cast<int>(end - NowMs());
    if (left <= 0 || poll(&p, 1, left) <= 0) return false;
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    got.append(buf, static_cast<size_t>(n));
  }
  return true;
}

// A remote user on the host's TCP port.
class TcpUser {
 public:
  explicit TcpUser(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~TcpUser() { Close(); }
  bool connected() const { return fd_ >= 0; }
  // The local end's port: the host's log names the user by it.
  int localPort() const {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
  }
  void Send(const std::string& bytes) {
    if (fd_ >= 0) ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }
  // As urgent data: the last byte is TCP's urgent byte (a telnet Synch's DM).
  void SendUrgent(const std::string& bytes) {
    if (fd_ >= 0) ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_OOB);
  }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  void ShutdownWrite() { shutdown(fd_, SHUT_WR); }
  // Reads until `needle` has arrived (counting from `from`) or the time is up.
  bool ReadUntil(const std::string& needle, int timeoutMs = 5000, size_t from = 0) {
    int64_t end = NowMs() + timeoutMs;
    while (got.find(needle, from) == std::string::npos) {
      if (!ReadSome(static_cast<int>(end - NowMs()))) return false;
    }
    return true;
  }
  // Reads until as much has arrived as `expected` holds (or what arrived differs from it, or the
  // host closed the connection, or the time is up) and returns all that arrived: a transcript
  // is compared only once the whole of it can be there, whatever reads it came in.
  const std::string& ReadAsMuchAs(const std::string& expected, int timeoutMs = 5000) {
    int64_t end = NowMs() + timeoutMs;
    while (got.size() < expected.size() && expected.compare(0, got.size(), got) == 0)
      if (!ReadSome(static_cast<int>(end - NowMs()))) break;
    return got;
  }
  // Reads until the host closes the connection; false when that takes longer than timeoutMs.
  bool ReadToEnd(int timeoutMs = 5000) {
    int64_t end = NowMs() + timeoutMs;
    while (!closed_)
      if (!ReadSome(static_cast<int>(end - NowMs()))) return closed_;
    return true;
  }
  std::string got;

 private:
  bool ReadSome(int timeoutMs) {
    if (fd_ < 0 || closed_ || timeoutMs <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    char buf[65536];
    ssize_t n = read(fd_, buf, sizeof buf);
    if (n <= 0) {
      closed_ = true;
      return true;
    }
    got.append(buf, static_cast<size_t>(n));
    return true;
  }
  int fd_ = -1;
  bool closed_ = false;
};

// A scripted extension on the host's socket, running in a thread: it registers (the five calls,
// slots 1 and 2), then answers session starts and lines with `script`.
class FakeExtension {
 public:
  struct Reply {
    Reply(std::vector<OutputFrame> o = {}, uint8_t f = 0, std::optional<std::string> e = {})
        : outputs(std::move(o)), flag(f), end(std::move(e)) {}
    std::vector<OutputFrame> outputs;
    uint8_t flag = 0;
    std::optional<std::string> end;  // an end frame with this reason before the return
  };
  using Script = std::function<Reply(const EntryFrame&)>;

  FakeExtension(const std::string& socketPath, Script script) : script_(std::move(script)) {
    // The socket's file is there from the host's bind on, a moment before it listens: on a busy
    // machine a connection can come in between and be refused, so it is tried again.
    WaitFor([&] { return (fd_ = ConnectHostSocket(socketPath)) >= 0; });
    if (fd_ < 0) return;
    RegistrationRecord rec{0x1234, {FarAddress(0x1234, 0x10), FarAddress(0x1234, 0x20), 0, 0}};
    for (uint16_t ax : {kInstallCheck, kHostCallDF02, kRegister, kHostCallDF01, kHostCallDF05}) {
      CallFrame call{ax, std::nullopt};
      if (ax == kRegister) call.Record = rec;
      WriteFrame(fd_, call);
      ReadResult r = ReadFrame(fd_, 5000);
      if (r.status != ReadStatus::kFrame || std::get<AnswerFrame>(r.frame).AX != kHostPresent)
        return;
      if (ax == kRegister) number_ = std::get<AnswerFrame>(r.frame).CL;
      if (ax == kInstallCheck)
        version_ = {std::get<AnswerFrame>(r.frame).BH, std::get<AnswerFrame>(r.frame).BL};
    }
    registered_ = true;
    thread_ = std::thread([this] { Serve(); });
  }
  ~FakeExtension() { Stop(); }
  bool registered() const { return registered_; }
  uint8_t number() const { return number_; }
  // BH and BL of the host's install-check answer: its interface version.
  std::pair<uint8_t, uint8_t> version() const { return version_; }
  // Sends a frame of its own, outside any entry call.
  void Send(const HostFrame& frame) { WriteFrame(fd_, frame); }
  // Closes the socket as a killed extension would.
  void Stop() {
    if (fd_ >= 0) shutdown(fd_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  std::vector<EntryFrame> entries() {
    std::lock_guard<std::mutex> lock(mu_);
    return entries_;
  }

 private:
  void Serve() {
    while (true) {
      ReadResult r = ReadFrame(fd_, -1);
      if (r.status != ReadStatus::kFrame) return;
      const EntryFrame& e = std::get<EntryFrame>(r.frame);
      {
        std::lock_guard<std::mutex> lock(mu_);
        entries_.push_back(e);
      }
      Reply reply = script_(e);
      for (auto& out : reply.outputs) {
        out.BL = number_;
        WriteFrame(fd_, out);
      }
      if (reply.end) WriteFrame(fd_, EndFrame{*reply.end});
      WriteFrame(fd_, ReturnFrame{reply.flag});
    }
  }
  Script script_;
  int fd_ = -1;
  bool registered_ = false;
  uint8_t number_ = 0;
  std::pair<uint8_t, uint8_t> version_;
  std::thread thread_;
  std::mutex mu_;
  std::vector<EntryFrame> entries_;
};

// An extension registered on a host that may be starting (its socket file is there a moment
// before the host listens on it) or still busy closing others: tried until the registration
// succeeds or the time is up; registered() says which.
inline std::unique_ptr<FakeExtension> RegisteredExtension(const std::string& socketPath,
                                                          const FakeExtension::Script& script,
                                                          int timeoutMs = 5000) {
  std::unique_ptr<FakeExtension> ext;
  WaitFor(
      [&] {
        ext = std::make_unique<FakeExtension>(socketPath, script);
        return ext->registered();
      },
      timeoutMs);
  return ext;
}

inline OutputFrame Text(const std::string& text, uint8_t cl = 0) {
  uint8_t bh = !text.empty() && text.back() == '\r' ? 0 : 1;
  return OutputFrame{bh, 0, cl, text};
}

// Greets with a prompt, echoes each line, ends the session on "Q\r".
inline FakeExtension::Reply EchoScript(const EntryFrame& e) {
  if (e.Slot == 1) return {{Text("\rHallo\r"), Text("\r%c de %y >", 1)}, 0};
  if (e.Text == "Q\r") return {{Text("\r73\r")}, 1};
  return {{Text("\rEcho " + e.Text), Text("%c>", 1)}, 0};
}

// An echo that names the extension that answers.
inline FakeExtension::Script NamedEcho(const std::string& name) {
  return [name](const EntryFrame& e) -> FakeExtension::Reply {
    if (e.Slot == 1) return {{Text("\r" + name + "\r"), Text("%c>", 1)}, 0};
    if (e.Text == "Q\r") return {{Text("\r73 " + name + "\r")}, 1};
    return {{Text("\r" + name + " " + e.Text), Text("%c>", 1)}, 0};
  };
}

// The share of the wall time a process spends on a CPU over the next `ms` milliseconds.
inline double CpuShareOver(pid_t pid, int ms) {
  long cpu = ProcCpuMs(pid);
  int64_t start = NowMs();
  usleep(static_cast<useconds_t>(ms) * 1000);
  return double(ProcCpuMs(pid) - cpu) / double(NowMs() - start);
}

// A log as the tests compare it: the time stamp in front of each line becomes "T", and the
// seconds of a session "#".
inline std::string MaskLog(const std::string& log) {
  static const std::regex stamp("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d .*");
  static const std::regex seconds(", \\d+ s\\)");
  std::string masked;
  for (size_t at = 0; at < log.size();) {
    size_t end = std::min(log.find('\n', at), log.size());
    std::string line = log.substr(at, end - at);
    if (std::regex_match(line, stamp)) line = "T " + line.substr(20);
    masked += line + (end < log.size() ? "\n" : "");
    at = end + 1;
  }
  return std::regex_replace(masked, seconds, ", # s)");
}

// Two stations and their link (QQ0AA, QQ0BB; the lists stamped 1000000), compiled by hopbuild
// in `dir`.
inline void BuildTwoStationNetwork(const std::string& dir) {
  WriteFile(dir + "/Hopwatch.STN",
            "QQ0AA    ,1,OK,9310,DI,FN,RM,         ,  1200,      ,      ,,\r\n"
            "QQ0BB    ,1,OK,9310,DI,FN,RM,         ,  1200,      ,      ,,\r\n");
  WriteFile(dir + "/Hopwatch.LNK", "QQ0AA    ,QQ0BB    ,OK,9402,  9600\r\n");
  SetMtime(dir + "/Hopwatch.STN", 1000000);
  SetMtime(dir + "/Hopwatch.LNK", 1000000);
  RunResult build = test::Run(Binary("hopbuild"), {}, dir);
  ASSERT_EQ(build.status, 0) << build.out;
}

// hophost on a free loopback port with its socket in a temporary folder; with -v unless told.
class HostFixture {
 public:
  explicit HostFixture(std::vector<std::string> extraArgs = {}, bool verbose = true) {
    std::vector<std::string> args = {"--port", "0", "--port-file", dir / "port", "--call", "QQ9HH"};
    if (verbose) args.push_back("-v");
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    host = std::make_unique<Process>(Binary("hophost"), args, Env{{"HOPHOST", socket()}},
                                     dir / "host.log");
    WaitFor([&] { return FileExists(dir / "port"); });
    if (FileExists(dir / "port")) port = std::atoi(ReadFile(dir / "port").c_str());
  }
  std::string socket() const { return dir / "host.sock"; }
  std::string log() const { return FileExists(dir / "host.log") ? ReadFile(dir / "host.log") : ""; }
  bool LogSays(const std::string& text, int timeoutMs = 5000) const {
    return WaitFor([&] { return log().find(text) != std::string::npos; }, timeoutMs);
  }

  TempDir dir;
  std::unique_ptr<Process> host;
  int port = 0;
};

}  // namespace hop::test
