// Standard output that fails (a full disk behind it): every program ends with the error number as
// exit status and says why on standard error, since the failed output cannot carry the report.
// Output that fills the console writer's buffer mid-run, and output written only at the end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "hopheard_tell_fixture.h"
#include "util/e2e.h"

namespace hop::test {
namespace {

// The program with standard output on /dev/full (every write fails with ENOSPC) and standard
// error captured.
RunResult RunIntoFullOutput(const std::string& program, const std::vector<std::string>& args,
                            const std::string& cwd) {
  std::vector<std::string> envStrings = EnvStrings({});
  int err[2];
  if (pipe(err) != 0) throw std::runtime_error("pipe");
  pid_t pid = fork();
  if (pid == 0) {
    int full = open("/dev/full", O_WRONLY);
    dup2(full, 1);
    dup2(err[1], 2);
    close(full);
    close(err[0]);
    close(err[1]);
    Exec(program, args, cwd, envStrings);
  }
  close(err[1]);
  RunResult result;
  if (!ReadToEndWithin(err[0], result.err, kRunTimeoutMs)) {
    ADD_FAILURE() << program << " did not end in time";
    kill(pid, SIGKILL);
  }
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// 1500 stations QQ0000 to QQ1499: the prefix list of "QQ" is far longer than the writer's buffer;
// in descending order, the builder's warnings are too.
void WriteLargeNetwork(const TempDir& dir, bool descending = false) {
  std::string stations;
  char line[128];
  for (int k = 0; k < 1500; ++k) {
    int i = descending ? 1499 - k : k;
    std::snprintf(line, sizeof line,
                  "QQ%04d   ,1,OK,9310,DI,FN,RM,  438.200,  1200,QQ1XY ,JN48QM,Ort,Info\r\n", i);
    stations += line;
  }
  WriteFile(dir / "Hopwatch.STN", stations);
  WriteFile(dir / "Hopwatch.LNK", "QQ0000   ,QQ0001   ,OK,9402,  9600\r\n");
  SetMtime(dir / "Hopwatch.STN", 1000000);
  SetMtime(dir / "Hopwatch.LNK", 1000000);
  EXPECT_EQ(Run(Binary("hopbuild"), {}, dir.path()).status, 0);
}

TEST(StandardOutputFull, ReportedOnStandardError) {
  TempDir net, unsorted;
  WriteLargeNetwork(net);
  WriteLargeNetwork(unsorted, true);
  struct Case {
    const char* program;
    std::vector<std::string> args;
    const TempDir& dir;
  } cases[] = {
      {"hopwatch", {"QQ"}, net},  // fails while the list is written
      {"hopwatch", {"/stat"}, net},
      {"hopwatch", {"QQ0001", "QQ0000"}, net},
      {"hopbuild", {}, net},
      {"hopbuild", {}, unsorted},     // fails while the warnings are written
      {"hopbuild", {"a", "b"}, net},  // the usage text
      {"hopmap", {"--svg", "karte.svg"}, net},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + (c.args.empty() ? "" : c.args[0]));
    RunResult r = RunIntoFullOutput(Binary(c.program), c.args, c.dir.path());
    EXPECT_EQ(r.status, 28);
    EXPECT_EQ(r.err, "Runtime error 28: write standard output: No space left on device\n");
  }
}

// hopheard's report, many pieces long: only the message, not the piece whose write failed.
TEST(StandardOutputFull, ReportOfHopheardReportedOnStandardError) {
  if (!FileExists(Binary("hopheard"))) GTEST_SKIP() << "hopheard is not built";
  TempDir net;
  WriteLargeNetwork(net);
  {
    HeardDbWriter w(net / "hopheard.db");
    w.Exec("BEGIN");
    for (int i = 0; i < 3000; ++i)  // heard lately, not listed: a line each
      w.Station(
          {"QQ9" + std::to_string(100 + i), std::nullopt, kTellNow, kTellNow, 1, std::nullopt});
    w.Exec("COMMIT");
  }
  RunResult r =
      RunIntoFullOutput(Binary("hopheard"), {"--report", "--db", net / "hopheard.db"}, net.path());
  EXPECT_EQ(r.status, 28);
  EXPECT_EQ(r.err, "Runtime error 28: write standard output: No space left on device\n");
}

}  // namespace
}  // namespace hop::test
