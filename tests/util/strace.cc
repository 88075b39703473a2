/*
 * Looks for strace on PATH, probes whether it can trace, and runs programs under it by way of Run,
 * which brings the deadline and the captured output. Traced looks up the path again without
 * testing it, so CanTrace has to have returned true first.
 */
#include "util/strace.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace hop::test {

std::string StracePath() {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty PATH entry means the current folder: "/opt::/bin" tries /opt/strace, ./strace and
    // /bin/strace.
    std::string candidate = (dir.empty() ? "." : dir) + "/strace";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

bool CanTrace(std::string& why) {
  const std::string strace = StracePath();
  if (strace.empty()) {
    why = "strace is not installed";
    return false;
  }
  // strace passes on the status of the program it traces, and /bin/true gives 0, so another status
  // comes from the tracing.
  RunResult probe =
      Run(strace, {"-o", "/dev/null", "/bin/true"}, "", {}, "", std::chrono::seconds(30));
  if (probe.status != 0) {
    why = "strace cannot trace here: " + probe.err;
    return false;
  }
  return true;
}

TracedRun Traced(const std::string& cwd, const std::vector<std::string>& options,
                 const std::string& program, const std::vector<std::string>& args, const Env& env) {
  TempDir dir;
  const std::string traceFile = dir / "trace";
  std::vector<std::string> all = {"-o", traceFile};
  all.insert(all.end(), options.begin(), options.end());
  // Ends strace's own options.
  all.push_back("--");
  all.push_back(program);
  all.insert(all.end(), args.begin(), args.end());
  // The leak checker of a sanitizer build cannot work under a tracer, and says so by failing.
  Env withoutLeakCheck = env;
  withoutLeakCheck["ASAN_OPTIONS"] = "detect_leaks=0";
  TracedRun traced;
  traced.run = Run(StracePath(), all, cwd, withoutLeakCheck, "", std::chrono::seconds(120));
  traced.trace = FileExists(traceFile) ? ReadFile(traceFile) : "";
  return traced;
}

}  // namespace hop::test
