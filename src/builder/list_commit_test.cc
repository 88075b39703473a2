// The commit of an update run's lists.
#include "builder/list_commit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "util/e2e.h"

namespace hop {
namespace {

// A FIFO put at the record's name while the lists are being written (after the update run looked
// at the name): the record's open neither waits for a reader nor writes into it, the renames go
// on unguarded, and the FIFO stays. The commit runs in a child with an alarm as its deadline.
TEST(ListCommitTest, FifoAtTheRecordsNameDoesNotHoldTheCommit) {
  test::TempDir dir;
  test::WriteFile(dir / "Hopwatch.STN", "alt\r\n");
  test::WriteFile(dir / "Hopwatch.LNK", "alt\r\n");
  DataDirPlaces places;
  places.digidata = dir.path();
  DataFiles files = FindDataFiles(places);
  ListCommit commit(files);
  ASSERT_EQ(commit.Stage(ListKind::kStations, "neu STN\r\n"), 0);
  ASSERT_EQ(commit.Stage(ListKind::kLinks, "neu LNK\r\n"), 0);
  ASSERT_EQ(::mkfifo((dir / "hopbuild.commit").c_str(), 0600), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(10);
    ListCommit::Result r = commit.Commit();
    ::_exit(r.stations == 0 && r.links == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(test::ReadFile(dir / "Hopwatch.STN"), "neu STN\r\n");
  EXPECT_EQ(test::ReadFile(dir / "Hopwatch.LNK"), "neu LNK\r\n");
  struct stat st;
  ASSERT_EQ(::lstat((dir / "hopbuild.commit").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
}  // namespace hop
