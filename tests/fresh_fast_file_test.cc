// A fast-load file is fresh the moment hopbuild has written it: the viewer, which takes only a
// file strictly newer than both lists, accepts it right after lists copied in that very moment,
// and after lists whose time stamps lie in the future.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <string>

#include "util/e2e.h"

namespace hop::test {
namespace {

bool StrictlyNewer(const timespec& a, const timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

timespec Mtime(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mtim;
}

void CopySampleLists(const TempDir& dir) {
  for (const char* name : {"Hopwatch.STN", "Hopwatch.LNK"})
    WriteFile(dir / name, ReadFile(SourcePath(std::string("examples/network/") + name)));
}

// The lists written and compiled at once, as `cp` and `hopbuild` in a script do: within one tick
// of the file system's clock. Many rounds, since a round that falls across a tick passes anyway.
TEST(FreshFastFile, BuildRightAfterTheListsIsAccepted) {
  for (int round = 0; round < 20; ++round) {
    TempDir dir;
    CopySampleLists(dir);
    RunResult build = test::Run(Binary("hopbuild"), {}, dir.path());
    ASSERT_EQ(build.status, 0) << build.out;
    EXPECT_TRUE(StrictlyNewer(Mtime(dir / "Hopwatch.FST"), Mtime(dir / "Hopwatch.STN")));
    EXPECT_TRUE(StrictlyNewer(Mtime(dir / "Hopwatch.FST"), Mtime(dir / "Hopwatch.LNK")));
    RunResult stat = test::Run(Binary("hopwatch"), {"/stat"}, dir.path());
    ASSERT_EQ(stat.status, 0) << "round " << round << ":\n" << stat.out;
  }
}

TEST(FreshFastFile, ListsStampedInTheFutureAreOvertaken) {
  TempDir dir;
  CopySampleLists(dir);
  long future = static_cast<long>(::time(nullptr)) + 3600;
  SetMtime(dir / "Hopwatch.STN", future);
  SetMtime(dir / "Hopwatch.LNK", future - 10);
  RunResult build = test::Run(Binary("hopbuild"), {}, dir.path());
  ASSERT_EQ(build.status, 0) << build.out;
  timespec fst = Mtime(dir / "Hopwatch.FST");
  EXPECT_EQ(fst.tv_sec, future);
  EXPECT_EQ(fst.tv_nsec, 1);
  RunResult stat = test::Run(Binary("hopwatch"), {"/stat"}, dir.path());
  EXPECT_EQ(stat.status, 0) << stat.out;
}

}  // namespace
}  // namespace hop::test
