// Helpers of the end-to-end tests: run a built program in a folder with a chosen environment and
// capture its standard output and exit status; temporary folders; whole-file reads and writes.
#pragma once
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace hop::test {

struct RunResult {
  std::string out;        // standard output, bytes as written
  std::string err;        // standard error
  int status = -1;        // exit status, or 128 + signal
  bool timedOut = false;  // killed at its deadline
};

// The environment of a run starts empty but for PATH and LC_ALL=C.CP437 (raw code page 437
// output, so expected texts can be written in code page 437); `env` adds or replaces variables,
// a value of nullopt removes one.
using Env = std::map<std::string, std::optional<std::string>>;

// A run that is not over within timeoutMs (both outputs closed) is killed; its status is then
// -1 and its standard error says so. Every read of a test has a deadline, so that a program
// that hangs fails the test instead of holding it up.
inline constexpr int kRunTimeoutMs = 120000;
RunResult Run(const std::string& program, const std::vector<std::string>& args,
              const std::string& cwd, const Env& env = {}, const std::string& stdinText = "",
              std::chrono::milliseconds deadline = std::chrono::milliseconds(kRunTimeoutMs));

// Reads `fd` until its end into `into`: true when the end came within timeoutMs.
bool ReadToEndWithin(int fd, std::string& into, int timeoutMs);

// The environment strings of a run as described above.
std::vector<std::string> EnvStrings(const Env& env);
// In a forked child: into `cwd` (when not empty), then the program; never returns (126: no
// such folder, 127: the program did not start).
[[noreturn]] void Exec(const std::string& program, const std::vector<std::string>& args,
                       const std::string& cwd, std::vector<std::string>& envStrings);

// The program with its standard output on a pipe whose reading end is closed, SIGPIPE at its
// default as a shell leaves it; returns the raw wait status.
int RunIntoClosedOutput(const std::string& program, const std::vector<std::string>& args,
                        const std::string& cwd, const Env& env = {});

// build/<name>
std::string Binary(const std::string& name);
// Source tree path, e.g. SourcePath("examples/network")
std::string SourcePath(const std::string& relative);

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
// Sets a file's modification time to the given seconds after the epoch.
void SetMtime(const std::string& path, long seconds);
// What JOURNAL_STREAM holds when `fd` is the journal's stream: "DEVICE:INODE".
std::string JournalStreamOf(int fd);

// Replaces every run of digits after "Freier Speicher: " (and "Freier Speicher: noch ") by "#",
// since those figures are the machine's.
std::string MaskMemory(const std::string& text);

}  // namespace hop::test
