// Replacing a file atomically: the old file stays whole whenever the new one is not completely
// written, and nothing is left behind but the file itself.
#include "common/atomic_file.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string>

#include "util/e2e.h"

namespace hop {
namespace {

// The tests compare this with the full set of expected names, so a temporary file left behind
// makes them fail.
std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  DIR* d = opendir(dir.c_str());
  while (struct dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.insert(n);
  }
  closedir(d);
  return names;
}

TEST(AtomicFileWriterTest, CommitReplacesTheOldFile) {
  test::TempDir dir;
  test::WriteFile(dir / "Hopwatch.FST", "old contents");
  AtomicFileWriter file;
  ASSERT_EQ(file.Open(dir / "Hopwatch.FST"), 0);
  ASSERT_EQ(file.Write("new"), 0);
  // This piece is large enough to skip the buffer, but "new" is still waiting there, so it is
  // appended and all 200003 bytes go out together. The comparison after Commit would show a wrong
  // order.
  ASSERT_EQ(file.Write(std::string(200000, 'x')), 0);
  EXPECT_EQ(test::ReadFile(dir / "Hopwatch.FST"), "old contents");  // not yet
  ASSERT_EQ(file.Commit(), 0);
  EXPECT_EQ(test::ReadFile(dir / "Hopwatch.FST"), "new" + std::string(200000, 'x'));
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"Hopwatch.FST"});
}

TEST(AtomicFileWriterTest, NewFileAndEmptyFile) {
  test::TempDir dir;
  AtomicFileWriter file;
  ASSERT_EQ(file.Open(dir / "new.bin"), 0);
  // Commit without any Write is valid: the empty buffer needs no write call, and an empty file is
  // installed.
  ASSERT_EQ(file.Commit(), 0);
  EXPECT_EQ(test::ReadFile(dir / "new.bin"), "");
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"new.bin"});
}

TEST(AtomicFileWriterTest, AbandonedWriteLeavesTheOldFile) {
  test::TempDir dir;
  test::WriteFile(dir / "list", "old");
  {
    AtomicFileWriter file;
    ASSERT_EQ(file.Open(dir / "list"), 0);
    // 100000 bytes meet an empty buffer and go straight to disk, so the destructor has a partly
    // written file to remove.
    ASSERT_EQ(file.Write(std::string(100000, 'n')), 0);
  }  // destroyed without Commit
  EXPECT_EQ(test::ReadFile(dir / "list"), "old");
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"list"});
}

TEST(AtomicFileWriterTest, FailedWriteLeavesTheOldFile) {
  test::TempDir dir;
  test::WriteFile(dir / "list", "old");
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit small = old;
  // Only the soft limit is lowered, so the process can raise it again without special rights.
  small.rlim_cur = 1000;
  // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
  // ignored, write returns EFBIG instead.
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  int writeErr, commitErr;
  {
    AtomicFileWriter file;
    ASSERT_EQ(file.Open(dir / "list"), 0);
    // 70000 bytes bypass the buffer, so the limit of 1000 is met in Write itself. Write then
    // abandons the file, and Commit finds no open descriptor and returns EBADF.
    writeErr = file.Write(std::string(70000, 'n'));
    commitErr = file.Commit();
  }
  // Limit and handler are restored before the checks, so that neither they nor later tests run
  // under them.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_TRUE(writeErr == EFBIG || commitErr == EFBIG) << writeErr << " " << commitErr;
  EXPECT_NE(commitErr, 0);
  EXPECT_EQ(test::ReadFile(dir / "list"), "old");
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"list"});
}

TEST(AtomicFileWriterTest, DirectoryInTheFilesPlace) {
  test::TempDir dir;
  ASSERT_EQ(mkdir((dir / "Hopwatch.FST").c_str(), 0755), 0);
  test::WriteFile(dir / "Hopwatch.FST/inside", "keep");
  AtomicFileWriter file;
  // Open refuses before it makes a temporary file and leaves fd_ at -1, which is why the next two
  // calls give EBADF.
  EXPECT_EQ(file.Open(dir / "Hopwatch.FST"), EISDIR);
  EXPECT_EQ(file.Write("x"), EBADF);
  EXPECT_EQ(file.Commit(), EBADF);
  EXPECT_EQ(test::ReadFile(dir / "Hopwatch.FST/inside"), "keep");
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"Hopwatch.FST"});
}

TEST(AtomicFileWriterTest, DirectoryAppearingBeforeCommit) {
  test::TempDir dir;
  AtomicFileWriter file;
  ASSERT_EQ(file.Open(dir / "out"), 0);
  ASSERT_EQ(file.Write("data"), 0);
  // The directory appears after Open has made its check, so it is the rename in Install that
  // fails. Install then unlinks the temporary file, and only "out" remains.
  ASSERT_EQ(mkdir((dir / "out").c_str(), 0755), 0);
  test::WriteFile(dir / "out/inside", "keep");
  EXPECT_NE(file.Commit(), 0);
  EXPECT_EQ(test::ReadFile(dir / "out/inside"), "keep");
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"out"});
}

TEST(AtomicFileWriterTest, MissingDirectoryAndPermissions) {
  test::TempDir dir;
  AtomicFileWriter file;
  // The temporary file is made in the target's directory, so a missing directory shows at Open.
  // The same writer can be used again afterwards.
  EXPECT_EQ(file.Open(dir / "no/such/file"), ENOENT);
  test::WriteFile(dir / "ro", "old");
  ASSERT_EQ(chmod((dir / "ro").c_str(), 0640), 0);
  ASSERT_EQ(file.Open(dir / "ro"), 0);
  ASSERT_EQ(file.Write("new"), 0);
  ASSERT_EQ(file.Commit(), 0);
  struct stat st;
  ASSERT_EQ(stat((dir / "ro").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(test::ReadFile(dir / "ro"), "new");
}

// A replaced file keeps its permission bits but never its set-user-id, set-group-id and sticky
// bits; a new file gets 0666 less the umask.
TEST(AtomicFileWriterTest, ModesOfReplacedAndNewFiles) {
  struct Case {
    // Each expected mode is the old one & 0777: 02775 gives 0775, and 07000 leaves nothing. A
    // read-only file (0444) can be replaced too, as a rename needs write permission on the
    // directory, not on the file.
    mode_t old, expected;
  } cases[] = {{04755, 0755}, {02775, 0775}, {06711, 0711}, {01777, 0777},
               {0600, 0600},  {0444, 0444},  {07000, 0}};
  for (const Case& c : cases) {
    // The trace prints the mode in decimal, so 04755 appears as 2541.
    SCOPED_TRACE(c.old);
    test::TempDir dir;
    test::WriteFile(dir / "script", "old");
    ASSERT_EQ(chmod((dir / "script").c_str(), c.old), 0);
    AtomicFileWriter file;
    ASSERT_EQ(file.Open(dir / "script"), 0);
    ASSERT_EQ(file.Write("new"), 0);
    ASSERT_EQ(file.Commit(), 0);
    struct stat st;
    ASSERT_EQ(stat((dir / "script").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.expected);
  }
  test::TempDir dir;
  // With 027 the new file must get 0666 & ~027 = 0640. Open alone reads the umask, so it is
  // restored right after, before an ASSERT could leave the test early.
  mode_t old = umask(027);
  AtomicFileWriter file;
  int opened = file.Open(dir / "new");
  umask(old);
  ASSERT_EQ(opened, 0);
  ASSERT_EQ(file.Commit(), 0);
  struct stat st;
  ASSERT_EQ(stat((dir / "new").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(AtomicFileWriterTest, RootKeepsTheOwnerAndGroupOfTheOldFile) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root: only root may give a file to another user";
  test::TempDir dir;
  test::WriteFile(dir / "list", "old");
  // chown takes bare numbers, so no such accounts need to exist. Two different values would show
  // user and group being swapped.
  ASSERT_EQ(chown((dir / "list").c_str(), 4242, 4343), 0);
  AtomicFileWriter file;
  ASSERT_EQ(file.Open(dir / "list"), 0);
  ASSERT_EQ(file.Commit(), 0);
  struct stat st;
  ASSERT_EQ(stat((dir / "list").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4242u);
  EXPECT_EQ(st.st_gid, 4343u);
}

// Finish leaves the complete file under its temporary name; Install renames it into place.
TEST(AtomicFileWriterTest, FinishThenInstall) {
  test::TempDir dir;
  test::WriteFile(dir / "list", "old");
  AtomicFileWriter file;
  ASSERT_EQ(file.Open(dir / "list"), 0);
  ASSERT_EQ(file.Write("new"), 0);
  ASSERT_EQ(file.Finish(), 0);
  // A copy is needed, because temporaryName returns a reference to a string that Install clears.
  std::string temp = file.temporaryName();
  ASSERT_EQ(temp.substr(0, (dir / "list.tmp-hop-").size()), dir / "list.tmp-hop-");
  // Directory and slash are cut off, as IsTemporaryNameOf compares bare names.
  EXPECT_TRUE(IsTemporaryNameOf(temp.substr(dir.path().size() + 1), "list"));
  EXPECT_EQ(test::ReadFile(temp), "new");
  EXPECT_EQ(test::ReadFile(dir / "list"), "old");
  ASSERT_EQ(file.Install(), 0);
  EXPECT_EQ(test::ReadFile(dir / "list"), "new");
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"list"});
  // Install cleared finished_, so a second call has nothing to rename.
  EXPECT_EQ(file.Install(), EBADF);
}

TEST(AtomicFileWriterTest, TemporaryNames) {
  EXPECT_TRUE(IsTemporaryNameOf("Hopwatch.STN.tmp-hop-a1B2c3", "Hopwatch.STN"));
  EXPECT_TRUE(IsTemporaryNameOf("Hopwatch.STN.tmp-hop-000000", "Hopwatch.STN"));
  // Wrong in turn are a suffix too short, too long, with a slash or with a byte beyond ASCII, a
  // damaged infix, another base, an extra first letter and the base alone. The literal is split
  // after \x81 because the hex escape would take in the "c3" that follows.
  for (const char* name :
       {"Hopwatch.STN.tmp-hop-a1B2c", "Hopwatch.STN.tmp-hop-a1B2c3d", "Hopwatch.STN.tmp-hop-a1B2c/",
        "Hopwatch.STN.tmp-hop-a1B\x81"
        "c3",
        "Hopwatch.STN.tmpa1B2c3", "Hopwatch.LNK.tmp-hop-a1B2c3", "xHopwatch.STN.tmp-hop-a1B2c3",
        "Hopwatch.STN"})
    EXPECT_FALSE(IsTemporaryNameOf(name, "Hopwatch.STN")) << name;
  EXPECT_EQ(TemporaryName("/d/Hopwatch.STN", "a1B2c3"), "/d/Hopwatch.STN.tmp-hop-a1B2c3");
}

}  // namespace
}  // namespace hop
