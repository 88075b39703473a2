// Running a program under strace (Debian's, found on PATH), for the tests that need to see the
// order of its system calls or to stop it at one exact call.
#pragma once
#include <string>
#include <vector>

#include "util/e2e.h"

namespace hop::test {

// True when strace is installed and may trace here (ptrace may be forbidden, as in some
// containers); else `why` says what is missing, for the skip message.
bool CanTrace(std::string& why);
// strace's path on PATH, or empty.
std::string StracePath();

struct TracedRun {
  RunResult run;      // the program's output and status (128 + signal when killed)
  std::string trace;  // what strace wrote, one system call a line
};

// Runs program with args in cwd under strace with `options` (such as "-e", "trace=fsync"); the
// environment as Run gives it (a sanitizer's leak check off, which cannot work under a tracer).
TracedRun Traced(const std::string& cwd, const std::vector<std::string>& options,
                 const std::string& program, const std::vector<std::string>& args,
                 const Env& env = {});

}  // namespace hop::test
