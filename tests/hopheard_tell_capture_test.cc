// The sample capture examples/heard/nodes.kiss is what its committed generator writes, byte for
// byte, so that neither drifts from the other.
#include <gtest/gtest.h>
#include <unistd.h>

#include "util/e2e.h"

namespace hop::test {
namespace {

TEST(SampleCapture, IsWhatItsGeneratorWrites) {
  if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "python3 is not installed";
  TempDir dir;
  RunResult r =
      test::Run("/usr/bin/python3",
                {SourcePath("examples/heard/make_capture.py"), dir / "nodes.kiss"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  std::string made = ReadFile(dir / "nodes.kiss");
  EXPECT_EQ(made, ReadFile(SourcePath("examples/heard/nodes.kiss")));
  // KISS framing: every frame between FENDs, command byte 0, no FEND inside.
  ASSERT_FALSE(made.empty());
  int frames = 0;
  for (size_t at = 0; at < made.size();) {
    ASSERT_EQ(static_cast<unsigned char>(made[at]), 0xC0) << at;
    size_t end = made.find('\xC0', at + 1);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(made[at + 1], '\0') << at;
    ++frames;
    at = end + 1;
  }
  EXPECT_EQ(frames, 10);
}

}  // namespace
}  // namespace hop::test
