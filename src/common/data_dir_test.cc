// The data-directory search: DIGIDATA, SPDIR, the program's directory, the current directory,
// the exit statuses 1 and 2, and the case-insensitive fallback for names copied from DOS media.
#include "common/data_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "common/program_exit.h"
#include "util/e2e.h"

namespace hop {
namespace {

// Runs the search from inside a temporary folder that stands for the current directory; the
// folder "data", "second" and "prog" beside it stand for the other places.
class DataDirTest : public ::testing::Test {
 protected:
  // The working directory belongs to the whole process, so it is saved before the change and
  // restored in TearDown; otherwise later tests would start in this test's folder.
  void SetUp() override {
    char buffer[PATH_MAX];
    ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
    oldCwd_ = buffer;
    for (const char* d : {"cwd", "data", "second", "prog"})
      ASSERT_EQ(mkdir((root_ / d).c_str(), 0755), 0);
    ASSERT_EQ(chdir((root_ / "cwd").c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(chdir(oldCwd_.c_str()), 0); }

  std::string Dir(const std::string& name) const { return root_ / name; }
  // The content is arbitrary: the search only asks whether a file is there and never reads it.
  void Put(const std::string& dir, const std::string& name) {
    test::WriteFile(Dir(dir) + "/" + name, "x,y\r\n");
  }
  void PutLists(const std::string& dir) {
    Put(dir, "Hopwatch.STN");
    Put(dir, "Hopwatch.LNK");
  }
  // Expects the search to end the program.
  void ExpectExit(const DataDirPlaces& places, int status, const std::string& message) {
    // ADD_FAILURE catches the case where the search returns normally; without it a missing
    // exception would pass unnoticed.
    try {
      FindDataFiles(places);
      ADD_FAILURE() << "no exit";
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.status, status);
      EXPECT_EQ(e.message, message);
    }
  }

  test::TempDir root_;
  std::string oldCwd_;
};

// Both spellings must give the same DataDir, because CandidateFrom adds the slash only when it is
// missing. The fast-load file does not exist here, so FileName falls back to the exact name.
TEST_F(DataDirTest, DigidataWithAndWithoutFinalSlash) {
  PutLists("data");
  for (const std::string& value : {Dir("data"), Dir("data") + "/"}) {
    DataFiles f = FindDataFiles({value, std::nullopt, ""});
    EXPECT_EQ(f.DataDir, Dir("data") + "/");
    EXPECT_EQ(f.StationFileName, Dir("data") + "/Hopwatch.STN");
    EXPECT_EQ(f.LinkFileName, Dir("data") + "/Hopwatch.LNK");
    EXPECT_EQ(f.FileName(kFastFileName), Dir("data") + "/Hopwatch.FST");
  }
}

// All three values end up as the empty directory, so the file names carry no path in front. The
// folder "prog" holds no lists and is never reached, since the first candidate already succeeds.
TEST_F(DataDirTest, UnsetEmptyOrSlashAloneMeanTheCurrentDirectory) {
  PutLists("cwd");
  for (const std::optional<std::string>& value :
       {std::optional<std::string>(), std::optional<std::string>(""),
        std::optional<std::string>("/")}) {
    DataFiles f = FindDataFiles({value, std::nullopt, Dir("prog") + "/"});
    EXPECT_EQ(f.DataDir, "");
    EXPECT_EQ(f.StationFileName, "Hopwatch.STN");
    EXPECT_EQ(f.LinkFileName, "Hopwatch.LNK");
  }
}

// With DIGIDATA unset, the first candidate is already the current directory. The missing link list
// therefore raises no exit 2, and its name is returned although no such file exists.
TEST_F(DataDirTest, CurrentDirectoryFromTheFirstStepDoesNotLookForTheLinkList) {
  Put("cwd", "Hopwatch.STN");
  DataFiles f = FindDataFiles({std::nullopt, std::nullopt, ""});
  EXPECT_EQ(f.StationFileName, "Hopwatch.STN");
  EXPECT_EQ(f.LinkFileName, "Hopwatch.LNK");
}

// The two lists are never combined from different places: the link list in "cwd" is ignored, and
// the name returned points into "data", where none exists.
TEST_F(DataDirTest, StationListDecidesTheLinkListIsTakenBesideIt) {
  Put("data", "Hopwatch.STN");
  Put("cwd", "Hopwatch.LNK");
  DataFiles f = FindDataFiles({Dir("data"), std::nullopt, ""});
  EXPECT_EQ(f.StationFileName, Dir("data") + "/Hopwatch.STN");
  EXPECT_EQ(f.LinkFileName, Dir("data") + "/Hopwatch.LNK");
}

// A link list alone does not qualify "data", so the search moves on. "cwd" has both lists but
// comes later than SPDIR and must not win.
TEST_F(DataDirTest, SpdirWhenDigidataHasNoStationList) {
  Put("data", "Hopwatch.LNK");
  PutLists("second");
  PutLists("cwd");
  DataFiles f = FindDataFiles({Dir("data"), Dir("second"), Dir("prog") + "/"});
  EXPECT_EQ(f.DataDir, Dir("second") + "/");
  EXPECT_EQ(f.StationFileName, Dir("second") + "/Hopwatch.STN");
}

// Both variables name folders without lists, so the program's directory is next. The second search
// passes "data" as that directory, which leaves only the current one.
TEST_F(DataDirTest, ProgramDirectoryThenCurrentDirectory) {
  PutLists("prog");
  PutLists("cwd");
  DataFiles f = FindDataFiles({Dir("data"), Dir("second"), Dir("prog") + "/"});
  EXPECT_EQ(f.DataDir, Dir("prog") + "/");
  f = FindDataFiles({Dir("data"), Dir("second"), Dir("data") + "/"});
  EXPECT_EQ(f.DataDir, "");
  EXPECT_EQ(f.LinkFileName, "Hopwatch.LNK");
}

// The variables are set to folders without lists, because unset ones would make the current
// directory an early candidate and skip the link list check.
TEST_F(DataDirTest, ExitStatusesOfTheLastPlace) {
  DataDirPlaces elsewhere{Dir("data"), Dir("second"), Dir("prog") + "/"};
  ExpectExit(elsewhere, 1, "Hopwatch.STN nicht gefunden! ");
  // A link list alone still gives status 1, as the station list is checked first.
  Put("cwd", "Hopwatch.LNK");
  ExpectExit(elsewhere, 1, "Hopwatch.STN nicht gefunden! ");
  // A fresh folder is needed because "cwd" now holds a link list, which would prevent status 2.
  test::TempDir cleanCwd;
  ASSERT_EQ(chdir(cleanCwd.path().c_str()), 0);
  test::WriteFile(cleanCwd / "Hopwatch.STN", "");
  ExpectExit(elsewhere, 2, "Hopwatch.LNK nicht gefunden! ");
  // Unset variables make the current directory the first candidate: found without the check.
  EXPECT_EQ(FindDataFiles({std::nullopt, std::nullopt, ""}).LinkFileName, "Hopwatch.LNK");
}

// Each file is spelled differently from its constant, and the names returned must be those on
// disk, since opening the constant's spelling would fail where case matters.
TEST_F(DataDirTest, NamesDifferingInCaseCount) {
  Put("data", "HOPWATCH.STN");
  Put("data", "hopwatch.lnk");
  Put("data", "HopWatch.Fst");
  DataFiles f = FindDataFiles({Dir("data"), std::nullopt, ""});
  EXPECT_EQ(f.DataDir, Dir("data") + "/");
  EXPECT_EQ(f.StationFileName, Dir("data") + "/HOPWATCH.STN");
  EXPECT_EQ(f.LinkFileName, Dir("data") + "/hopwatch.lnk");
  EXPECT_EQ(f.FileName(kFastFileName), Dir("data") + "/HopWatch.Fst");
  EXPECT_EQ(f.FileName(kNotViaFileName), Dir("data") + "/hopwatch.n_v");  // none: exact name
}

// Capitals have lower byte values than small letters ('H' is 72, 'h' is 104), so "HOPWATCH.STN"
// wins until the exact name appears. The last line shows that a name one character short matches
// nothing and comes back unchanged.
TEST_F(DataDirTest, ExactNameFirstThenTheFirstInByteOrder) {
  Put("data", "hopwatch.stn");
  Put("data", "HOPWATCH.STN");
  EXPECT_EQ(ResolveDataFile(Dir("data") + "/", "Hopwatch.STN"), "HOPWATCH.STN");
  Put("data", "Hopwatch.STN");
  EXPECT_EQ(ResolveDataFile(Dir("data") + "/", "Hopwatch.STN"), "Hopwatch.STN");
  EXPECT_EQ(ResolveDataFile(Dir("data") + "/", "Hopwatch.LNK"), "Hopwatch.LNK");
  EXPECT_EQ(ResolveDataFile(Dir("data") + "/", "Hopwatch.ST"), "Hopwatch.ST");
}

// Each of the first three places has an entry with a fitting name that is not a regular file: two
// directories and a link to nothing. The search must pass them all and reach "cwd".
TEST_F(DataDirTest, DirectoriesAndDanglingLinksDoNotCount) {
  ASSERT_EQ(mkdir((Dir("data") + "/Hopwatch.STN").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((Dir("second") + "/HOPWATCH.STN").c_str(), 0755), 0);
  ASSERT_EQ(symlink("nowhere", (Dir("prog") + "/Hopwatch.STN").c_str()), 0);
  PutLists("cwd");
  DataFiles f = FindDataFiles({Dir("data"), Dir("second"), Dir("prog") + "/"});
  EXPECT_EQ(f.DataDir, "");
  EXPECT_FALSE(IsPresentFile(Dir("data") + "/Hopwatch.STN"));
  EXPECT_FALSE(IsPresentFile(Dir("prog") + "/Hopwatch.STN"));
  // An empty path is looked up as ".", which is a directory and so not a file.
  EXPECT_FALSE(IsPresentFile(""));
}

// The link's own name is what counts; its target "lists.stn" would not match the station list's
// name.
TEST_F(DataDirTest, SymbolicLinkToAFileCounts) {
  Put("second", "lists.stn");
  ASSERT_EQ(
      symlink((Dir("second") + "/lists.stn").c_str(), (Dir("data") + "/Hopwatch.STN").c_str()), 0);
  DataFiles f = FindDataFiles({Dir("data"), std::nullopt, ""});
  EXPECT_EQ(f.DataDir, Dir("data") + "/");
}

}  // namespace
}  // namespace hop
