// `make fuzz` (scripts/fuzz.sh) with stand-in targets: every target runs its whole time from its
// seeds, JOBS of them side by side, each report in one piece, and a finding in any of them fails
// the run after all of them have run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "util/e2e.h"

namespace hop::test {
namespace {

// A stand-in for a libFuzzer target: notes its arguments and that it began, waits (at most ten
// seconds) for the targets in $wait_for to begin too, prints the two lines the script reports,
// then does $end (an exit status, or a signal).
const char kTargetBody[] = R"(name=$(basename "$0")
echo "$*" >"ran/$name"
for other in $wait_for; do
  n=0
  while [ ! -e "ran/$other" ]; do
    n=$((n + 1)); [ $n -gt 100 ] && { echo "no $other beside me"; exit 3; }
    sleep 0.1
  done
done
printf '#9\tDONE   cov: 11 ft: 12 corp: 1/1b\n'
echo 'stat::number_of_executed_units: 9'
eval "$end"
)";

void WriteTarget(const TempDir& dir, const std::string& name, const std::string& waitFor,
                 const std::string& end) {
  std::string to = dir / ("build/" + name);
  WriteFile(to, "#!/bin/sh\nwait_for='" + waitFor + "'\nend='" + end + "'\n" + kTargetBody);
  ASSERT_EQ(chmod(to.c_str(), 0755), 0);
}

RunResult RunFuzz(const TempDir& dir, const std::string& jobs) {
  return Run("/usr/bin/timeout",
             {"60", "/bin/sh", SourcePath("scripts/fuzz.sh"), "build", "7", jobs}, dir.path());
}

std::string Report(const std::string& name) {
  return "== " + name + ": 7 s\n#9\tDONE   cov: 11 ft: 12 corp: 1/1b\n" +
         "stat::number_of_executed_units: 9\n";
}

// A folder to run in: build/ for the targets, ran/ for what they note.
void Prepare(const TempDir& dir) {
  ASSERT_EQ(mkdir((dir / "build").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir / "ran").c_str(), 0755), 0);
}

class FuzzScript : public ::testing::Test {
 protected:
  void SetUp() override { Prepare(dir); }
  TempDir dir;
};

TEST_F(FuzzScript, TargetsRunSideBySideEachForItsTimeFromItsSeeds) {
  // Each of the two waits for the other: they end only when both run at once.
  WriteTarget(dir, "one_fuzz", "two_fuzz", "exit 0");
  WriteTarget(dir, "two_fuzz", "one_fuzz", "exit 0");
  RunResult r = RunFuzz(dir, "2");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  for (const std::string name : {"one_fuzz", "two_fuzz"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadFile(dir / ("ran/" + name)),
              "-max_total_time=7 -timeout=10 -rss_limit_mb=2048 -artifact_prefix=build/ "
              "-print_final_stats=1 build/corpus/" +
                  name + " fuzz/corpus/" + name + "\n");
    EXPECT_NE(r.out.find(Report(name)), std::string::npos) << r.out;
  }
  EXPECT_EQ(r.out.find("FINDING"), std::string::npos) << r.out;
}

TEST_F(FuzzScript, OneTargetAtATimeWhenAskedForOneJob) {
  // The second target must not begin before the first has ended.
  WriteTarget(dir, "a_fuzz", "", "[ -e ran/b_fuzz ] && exit 4; exit 0");
  WriteTarget(dir, "b_fuzz", "a_fuzz", "exit 0");
  RunResult r = RunFuzz(dir, "1");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "2 targets, 7 s each, 1 side by side\n" + Report("a_fuzz") + Report("b_fuzz"));
}

TEST_F(FuzzScript, AFindingFailsTheRunAfterEveryTargetHasRun) {
  // A target that ends with a finding, as libFuzzer does, and one that dies of a signal.
  for (const std::string end : {"exit 1", "kill -SEGV $$"}) {
    SCOPED_TRACE(end);
    TempDir fresh;
    Prepare(fresh);
    WriteTarget(fresh, "a_fuzz", "", "exit 0");
    WriteTarget(fresh, "b_fuzz", "", end);
    WriteTarget(fresh, "c_fuzz", "", "exit 0");
    RunResult r = RunFuzz(fresh, "2");
    EXPECT_NE(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("b_fuzz: FINDING (see build/b_fuzz.log)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(Report("a_fuzz")), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(Report("c_fuzz")), std::string::npos) << r.out;
    EXPECT_TRUE(r.out.ends_with("fuzzing found something: see the FINDING lines above\n")) << r.out;
  }
}

TEST_F(FuzzScript, NoTargetIsAFailure) {
  // A build without targets, and one with only a folder of a target's name.
  RunResult none = RunFuzz(dir, "2");
  EXPECT_NE(none.status, 0);
  EXPECT_EQ(none.err, "no fuzz targets in build\n");
  ASSERT_EQ(mkdir((dir / "build/x_fuzz").c_str(), 0755), 0);
  RunResult folder = RunFuzz(dir, "2");
  EXPECT_NE(folder.status, 0);
  EXPECT_EQ(folder.err, "no fuzz targets in build\n");
}

}  // namespace
}  // namespace hop::test
