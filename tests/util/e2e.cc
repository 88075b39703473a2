/*
 * Starts programs in child processes, gathers what they print, and supplies the temporary folders
 * and whole-file access that tests set up their data with. Run builds the environment strings,
 * forks, and lets the child go on into Exec; the parent serves three pipes in one poll loop until
 * both outputs end or the deadline passes, then reaps the child. RunIntoClosedOutput shares
 * EnvStrings and Exec but has a single pipe and reads nothing. A pipe, temporary folder or file
 * that cannot be opened throws std::runtime_error.
 */
#include "util/e2e.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace hop::test {

std::string Binary(const std::string& name) { return std::string(HOP_BINARY_DIR) + "/" + name; }
std::string SourcePath(const std::string& relative) {
  return std::string(HOP_SOURCE_DIR) + "/" + relative;
}

// The map holds one value per name, so an entry of env replaces a default instead of standing
// beside it: {"LC_ALL", "C.UTF-8"} leaves LC_ALL=C.UTF-8 as the sole LC_ALL string.
std::vector<std::string> EnvStrings(const Env& env) {
  std::map<std::string, std::string> vars;
  if (const char* path = std::getenv("PATH")) vars["PATH"] = path;
  vars["LC_ALL"] = "C.CP437";
  for (const auto& [k, v] : env) {
    if (v)
      vars[k] = *v;
    else
      vars.erase(k);
  }
  std::vector<std::string> envStrings;
  for (const auto& [k, v] : vars) envStrings.push_back(k + "=" + v);
  return envStrings;
}

// The argv and envp arrays borrow the characters of program, args and envStrings, so these must
// stay unchanged until execve. Since execve does not search PATH, program has to be a path.
// Failures leave through _exit, which skips the exit handlers and stdio buffers copied from the
// parent.
[[noreturn]] void Exec(const std::string& program, const std::vector<std::string>& args,
                       const std::string& cwd, std::vector<std::string>& envStrings) {
  if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  execve(program.c_str(), argv.data(), envp.data());
  _exit(127);
}

namespace {

// Setting the wall clock does not move this clock, so a deadline measured with it keeps its
// length.
int64_t MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

bool ReadToEndWithin(int fd, std::string& into, int timeoutMs) {
  // The end is fixed once: a writer that sends a little at a time cannot push it back. Bytes that
  // came before a timeout stay in `into`.
  int64_t end = MonotonicMs() + timeoutMs;
  while (true) {
    int left = static_cast<int>(std::max<int64_t>(end - MonotonicMs(), 0));
    pollfd p{fd, POLLIN, 0};
    int r = poll(&p, 1, left);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    char buf[65536];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return true;
    into.append(buf, static_cast<size_t>(n));
  }
}

RunResult Run(const std::string& program, const std::vector<std::string>& args,
              const std::string& cwd, const Env& env, const std::string& stdinText,
              std::chrono::milliseconds deadline) {
  const int64_t timeoutMs = deadline.count();
  std::vector<std::string> envStrings = EnvStrings(env);
  int outPipe[2], errPipe[2], inPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0 || pipe(inPipe) != 0)
    throw std::runtime_error("pipe");
  pid_t pid = fork();
  if (pid == 0) {
    dup2(inPipe[0], 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    // The copies on 0, 1 and 2 remain. If the child kept inPipe[1], it would hold its own input
    // open and never read an end of file.
    for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1], inPipe[0], inPipe[1]}) close(fd);
    Exec(program, args, cwd, envStrings);
  }
  // While the parent held a writing end, its reads would never see the end of the output, and the
  // loop would last until the deadline.
  close(outPipe[1]);
  close(errPipe[1]);
  close(inPipe[0]);
  // A program may exit without reading its input. With the signal ignored, the write fails with
  // EPIPE and the loop closes the pipe, instead of the test process being killed.
  signal(SIGPIPE, SIG_IGN);
  // Standard input is written as the program takes it, so that nothing here waits without
  // a deadline: a program that hangs is killed once the time is up.
  fcntl(inPipe[1], F_SETFL, O_NONBLOCK);
  size_t written = 0;
  if (stdinText.empty()) {
    close(inPipe[1]);
    // poll skips a negative descriptor, so the slot can stay in the array.
    inPipe[1] = -1;
  }
  RunResult result;
  struct pollfd fds[3] = {
      {outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}, {inPipe[1], POLLOUT, 0}};
  // Counts the two outputs only; input not yet taken does not keep the loop going.
  int open = 2;
  int64_t end = MonotonicMs() + timeoutMs;
  bool late = false;
  while (open > 0) {
    // Held at 0 because a negative timeout would make poll wait without limit.
    int left = static_cast<int>(std::max<int64_t>(end - MonotonicMs(), 0));
    int r = poll(fds, 3, left);
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (r == 0) {
      late = true;
      break;
    }
    if (fds[2].fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      // The pipe may take just part of the text; `written` remembers where the next round goes on.
      ssize_t n = write(fds[2].fd, stdinText.data() + written, stdinText.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == stdinText.size()) {
        close(fds[2].fd);
        fds[2].fd = -1;
      }
    }
    for (int i = 0; i < 2; ++i) {
      // A hang-up is read like data, since bytes can still be in the pipe after the writer has
      // gone; the stream ends when read returns no more.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[65536];
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      } else {
        (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(n));
      }
    }
  }
  // After a timeout some ends are still open.
  for (const pollfd& p : fds)
    if (p.fd >= 0) close(p.fd);
  if (late) {
    kill(pid, SIGKILL);
    result.timedOut = true;
    result.err += "\n[not done within " + std::to_string(timeoutMs) + " ms: killed]\n";
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Exit code 3 gives 3, and death by signal 13 gives 141; a run killed here gives -1, not 137.
  result.status = late ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

int RunIntoClosedOutput(const std::string& program, const std::vector<std::string>& args,
                        const std::string& cwd, const Env& env) {
  std::vector<std::string> envStrings = EnvStrings(env);
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe");
  // Done before the fork, so the child inherits no reading end that would let its writes succeed.
  close(fds[0]);  // nobody reads
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[1]);
    signal(SIGPIPE, SIG_DFL);  // as from a shell; an ignored signal would pass on through exec
    Exec(program, args, cwd, envStrings);
  }
  close(fds[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TempDir::TempDir() {
  std::string pattern = std::filesystem::temp_directory_path().string() + "/hoptest.XXXXXX";
  // mkdtemp writes the chosen name over the six X's, so it needs a writable buffer with a closing
  // zero.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = name.data();
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code form reports failure without throwing; an exception leaving a destructor would
  // end the test process.
  std::filesystem::remove_all(path_, ec);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + path);
}

// A missing file throws, while an empty one gives an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

void SetMtime(const std::string& path, long seconds) {
  struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// Copies the text up to each figure, puts one "#" for its digits and goes on behind them: "Freier
// Speicher: noch 512" becomes "Freier Speicher: noch #". The "#" is added even when no digit
// follows the key.
std::string MaskMemory(const std::string& text) {
  std::string result;
  const std::string key = "Freier Speicher: ";
  size_t pos = 0;
  while (true) {
    size_t k = text.find(key, pos);
    if (k == std::string::npos) break;
    size_t digits = k + key.size();
    if (text.compare(digits, 5, "noch ") == 0) digits += 5;
    result.append(text, pos, digits - pos);
    size_t end = digits;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    result += '#';
    pos = end;
  }
  result.append(text, pos, std::string::npos);
  return result;
}

std::string JournalStreamOf(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return "";
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

}  // namespace hop::test
