#include "viewer/remote/resident.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include "viewer/core/viewer_testing.h"

namespace hop {
namespace {

// Without a host, TryGoResident returns false in the calling process only: the child it forks
// to register must end there and never come back into the caller's code.
TEST(TryGoResident, ChildNeverReturnsIntoTheCaller) {
  test::DataDirFixture d("");
  test::TempDir none;
  setenv("HOPHOST", (none.path() + "/no-host.sock").c_str(), 1);
  int seen[2];
  ASSERT_EQ(pipe(seen), 0);
  pid_t caller = getpid();
  test::TestViewer t(d);
  bool resident = TryGoResident(t.v);
  // Every process that gets here says so.
  pid_t me = getpid();
  ssize_t ignored = write(seen[1], &me, sizeof me);
  (void)ignored;
  if (me != caller) _exit(0);
  unsetenv("HOPHOST");
  close(seen[1]);
  EXPECT_FALSE(resident);
  std::vector<pid_t> pids;
  pid_t p;
  struct pollfd fd = {seen[0], POLLIN, 0};
  while (poll(&fd, 1, 2000) > 0 && read(seen[0], &p, sizeof p) == sizeof p) pids.push_back(p);
  close(seen[0]);
  EXPECT_EQ(pids, std::vector<pid_t>{caller});
}

}  // namespace
}  // namespace hop
