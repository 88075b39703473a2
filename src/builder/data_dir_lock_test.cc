// The data directory's lock in-process: a run that cannot get it within its wait ends with a
// clear message and a failure status and touches nothing; the usage text never waits.
#include "builder/data_dir_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "builder/builder_run.h"
#include "util/e2e.h"

namespace hop {
namespace {

// Sets a run of BuilderMain against a directory whose lock the test itself holds. LockedDir writes
// a small data directory, opens it and takes an exclusive flock, and Run then starts the builder
// in the same process. The two still conflict as separate processes would, because flock ties a
// lock to the open file description and not to the process. The last test calls LockDataDir
// directly and probes its lock through a second descriptor.
struct LockedDir {
  test::TempDir dir;
  int fd = -1;
  LockedDir() {
    test::WriteFile(dir / "Hopwatch.STN",
                    "QQ0A,1,O,2401,DI,FN,TN,438.300,9600,QQ1XY,JN48QM,O,I\r\n");
    test::WriteFile(dir / "Hopwatch.LNK", "");
    test::WriteFile(dir / "Hopwatch.FST", "old");
    test::WriteFile(dir / "u.upd", "DS:QQ0A\r\n");
    fd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_EQ(flock(fd, LOCK_EX), 0);
  }
  ~LockedDir() { close(fd); }
  int Run(std::vector<std::string> args, StringSink& out, std::chrono::milliseconds wait) {
    MemoryBudget budget(1000000);
    return BuilderMain({args, args}, DataDirPlaces{dir.path(), std::nullopt, ""}, budget, out,
                       wait);
  }
};

TEST(DataDirLockTest, RunThatWaitsInVainEndsWithAFailureAndTouchesNothing) {
  for (std::vector<std::string> args :
       {std::vector<std::string>{}, std::vector<std::string>{"u.upd"}}) {
    LockedDir d;
    // The name in the loop's list only marks the case; the run needs the path inside this round's
    // own temporary directory.
    args = args.empty() ? args : std::vector<std::string>{d.dir / "u.upd"};
    StringSink out;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(d.Run(args, out, std::chrono::milliseconds(300)), EWOULDBLOCK);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    // The whole output is compared, so the waiting line has to appear once, however often the lock
    // was tried in the 300 ms.
    EXPECT_EQ(out.data, "\n" + BuilderBanner() +
                            "\n"
                            "Datenverzeichnis belegt: ein anderer HOPBUILD-Lauf arbeitet, warte "
                            "...\n"
                            "Datenverzeichnis weiter belegt, Wartezeit abgelaufen - Programm "
                            "vorzeitig beendet.\n");
    EXPECT_EQ(test::ReadFile(d.dir / "Hopwatch.FST"), "old");
    EXPECT_EQ(test::ReadFile(d.dir / "Hopwatch.STN"),
              "QQ0A,1,O,2401,DI,FN,TN,438.300,9600,QQ1XY,JN48QM,O,I\r\n");
  }
}

TEST(DataDirLockTest, UsageTextDoesNotWait) {
  LockedDir d;
  StringSink out;
  // Two arguments bring up the usage text with status 0 although the lock is held; a run that
  // waited would stall here for 60 seconds.
  EXPECT_EQ(d.Run({"a", "b"}, out, std::chrono::milliseconds(60000)), 0);
  EXPECT_EQ(out.data.find("Datenverzeichnis"), std::string::npos);
  EXPECT_NE(out.data.find("Aufruf:"), std::string::npos);
}

TEST(DataDirLockTest, LockIsHeldUntilTheObjectGoes) {
  test::TempDir dir;
  StringSink out;
  {
    DataDirLock lock = LockDataDir(dir.path(), out, std::chrono::milliseconds(0));
    ASSERT_TRUE(lock.held());
    int other = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // LOCK_NB makes flock return at once; without it this thread would block on the lock it holds
    // itself.
    EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
    close(other);
  }
  int other = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  close(other);
  EXPECT_EQ(out.data, "");
  // A directory that is not there gives no lock and no wait: the run's own failures follow.
  EXPECT_FALSE(LockDataDir(dir / "missing/", out, std::chrono::milliseconds(0)).held());
}

}  // namespace
}  // namespace hop
