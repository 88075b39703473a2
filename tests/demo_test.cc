// `make demo` (scripts/demo.sh) on the sample network: every step runs without a failure, and a
// step that fails makes the whole demo fail, with the failed steps listed at its end.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "util/e2e.h"

namespace hop::test {
namespace {

// A build folder of its own for the demo (it writes demo/ and demo-karte/ into it): the built
// programs linked in, `broken` replaced by a program that fails.
void LinkPrograms(const TempDir& build, const std::string& broken = "") {
  for (const char* p : {"hopbuild", "hopwatch", "hophost", "hopmap", "hopheard"}) {
    std::string to = build / p;
    if (p != broken && !FileExists(Binary(p))) continue;  // a program not built yet
    if (p == broken) {
      WriteFile(to, "#!/bin/sh\necho \"$0: kaputt\" >&2\nexit 1\n");
      ASSERT_EQ(chmod(to.c_str(), 0755), 0);
    } else {
      ASSERT_EQ(symlink(Binary(p).c_str(), to.c_str()), 0) << to;
    }
  }
}

RunResult RunDemo(const TempDir& build) {
  return Run("/bin/sh", {SourcePath("scripts/demo.sh"), build.path()}, build.path());
}

TEST(Demo, EveryStepRunsOnTheSampleNetwork) {
  TempDir build;
  LinkPrograms(build);
  RunResult r = RunDemo(build);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("failed"), std::string::npos) << r.out;
  EXPECT_TRUE(r.out.ends_with("\n=== Done ===\n")) << r.out;
  EXPECT_TRUE(FileExists(build / "demo-karte/hopwatch-karte.html"));
}

TEST(Demo, AFailedStepFailsTheDemo) {
  TempDir build;
  LinkPrograms(build, "hopmap");
  RunResult r = RunDemo(build);
  EXPECT_NE(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("\n(demo step failed: map)\n"), std::string::npos) << r.out;
  // The heard step draws its map with hopmap too.
  std::string failed = FileExists(Binary("hopheard")) ? "  map\n  heard\n" : "  map\n";
  EXPECT_TRUE(r.out.ends_with("\n=== Failed steps ===\n" + failed)) << r.out;
}

}  // namespace
}  // namespace hop::test
