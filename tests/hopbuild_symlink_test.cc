// A fast-load file kept elsewhere through a symbolic link stays linked when hopbuild replaces it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/e2e.h"

namespace hop::test {
namespace {

TEST(HopbuildSymlink, FastFileBehindALinkIsReplacedAtItsTarget) {
  TempDir data, elsewhere;
  WriteFile(data / "Hopwatch.STN",
            "QQ0AA,0,OK,9310,DI,FN,RM,438.300,1200,QQ1XY,JN48QM,Berg,Info\r\n");
  WriteFile(data / "Hopwatch.LNK", "");
  WriteFile(elsewhere / "fast.bin", "old");
  ASSERT_EQ(symlink((elsewhere / "fast.bin").c_str(), (data / "Hopwatch.FST").c_str()), 0);
  RunResult r = hop::test::Run(Binary("hopbuild"), {}, data.path());
  ASSERT_EQ(r.status, 0) << r.out;
  struct stat st;
  ASSERT_EQ(lstat((data / "Hopwatch.FST").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadFile(elsewhere / "fast.bin").size(), 4u + 48u);
}

}  // namespace
}  // namespace hop::test
