// What a run of hopbuild finds left by a run that was killed: the commit record of an update run
// that had written both lists (the renames are completed), a record that is damaged or names
// files that are not the lists (nothing is renamed), and temporary files of its own pattern
// (removed; files of any other name stay).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "update_fixture.h"

namespace hop::test {
namespace {

const std::string kNewStations = DosLines({kStnAA, kStnBB, kStnDD1});
const std::string kNewLinks = DosLines({kLnkAB, kLnkBD});

std::string RealPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  std::string result = real != nullptr ? real : path;
  free(real);
  return result;
}

// FNV-1a, 64 bits, as 16 lower-case hex digits: the check sum of a commit record.
std::string Fnv1a64(const std::string& bytes) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

// One line of a record: the list, the six characters after ".tmp-hop-" in the name of its
// temporary file, the length and the bytes of the list's full path.
std::string Entry(const std::string& kind, const std::string& suffix, const std::string& target) {
  return kind + " " + suffix + " " + std::to_string(target.size()) + " " + target + "\n";
}

std::string Record(const std::string& entries) {
  std::string body = "HOPBUILD COMMIT 1\n" + entries;
  return body + "END " + Fnv1a64(body) + "\n";
}

// A data directory with the old lists, and the new ones under temporary names as an update run
// leaves them when it is killed between writing its commit record and renaming.
struct KilledUpdate {
  UpdateDir d{BaseStations(), BaseLinks()};
  std::string dir = RealPath(d.dir.path());
  std::string stationTemp = dir + "/Hopwatch.STN.tmp-hop-Ab3dE9";
  std::string linkTemp = dir + "/Hopwatch.LNK.tmp-hop-x0Y1z2";
  KilledUpdate() {
    WriteFile(stationTemp, kNewStations);
    WriteFile(linkTemp, kNewLinks);
  }
  std::string ValidEntries() const {
    return Entry("STN", "Ab3dE9", dir + "/Hopwatch.STN") +
           Entry("LNK", "x0Y1z2", dir + "/Hopwatch.LNK");
  }
  RunResult Build() { return RunBuilder(d.dir.path(), "", {}, {{"DIGIDATA", std::nullopt}}); }
};

const std::vector<std::string> kDataFiles = {"Hopwatch.FST", "Hopwatch.LNK", "Hopwatch.STN"};

TEST(CommitRecord, NextRunCompletesTheRenamesFirst) {
  KilledUpdate k;
  WriteFile(k.d.dir / "hopbuild.commit", Record(k.ValidEntries()));
  RunResult r = k.Build();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, BuildOutput("", "", ".", 3, 4));  // the new lists, and not a word about it
  EXPECT_EQ(k.d.Stations(), kNewStations);
  EXPECT_EQ(k.d.Links(), kNewLinks);
  EXPECT_EQ(FilesIn(k.d.dir.path()), kDataFiles);
}

TEST(CommitRecord, RenameAlreadyDoneBeforeTheKillIsNotRepeated) {
  KilledUpdate k;
  ASSERT_EQ(rename(k.stationTemp.c_str(), (k.dir + "/Hopwatch.STN").c_str()), 0);
  WriteFile(k.d.dir / "hopbuild.commit", Record(k.ValidEntries()));
  RunResult r = k.Build();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(k.d.Stations(), kNewStations);
  EXPECT_EQ(k.d.Links(), kNewLinks);
  EXPECT_EQ(FilesIn(k.d.dir.path()), kDataFiles);
}

TEST(CommitRecord, UpdateRunCompletesTheRecordAndThenUpdates) {
  KilledUpdate k;
  WriteFile(k.d.dir / "hopbuild.commit", Record(k.ValidEntries()));
  RunResult r = k.d.Update("DS:QQ0BB\r\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(MaskMemory(r.out), UpdateOutput(3, 0));  // the links of QQ0BB drop as they are read
  EXPECT_EQ(k.d.Stations(), DosLines({kStnAA, kStnDD1}));
  EXPECT_EQ(k.d.Links(), "");
  EXPECT_EQ(FilesIn(k.d.dir.path()),
            (std::vector<std::string>{"Hopwatch.LNK", "Hopwatch.STN", "u.upd"}));
}

// A record that is half written, damaged, or names anything but the data directory's own lists
// and their temporary files renames nothing: the run before it never committed. Its temporary
// files go, the record goes, the lists stay old.
TEST(CommitRecord, DamagedOrForeignRecordRenamesNothing) {
  KilledUpdate probe;
  const std::string valid = Record(probe.ValidEntries());
  auto records = [&](const KilledUpdate& k) {
    const std::string stn = k.dir + "/Hopwatch.STN", lnk = k.dir + "/Hopwatch.LNK";
    const std::string good = k.ValidEntries();
    std::string wrongSum = Record(good);
    wrongSum[wrongSum.size() - 2] = wrongSum[wrongSum.size() - 2] == '0' ? '1' : '0';
    return std::vector<std::pair<const char*, std::string>>{
        {"empty", ""},
        {"cut before its end line", Record(good).substr(0, Record(good).rfind("END"))},
        {"cut in its end line", Record(good).substr(0, Record(good).size() - 5)},
        {"wrong check sum", wrongSum},
        {"zero bytes", std::string(valid.size(), '\0')},
        {"another version",
         "HOPBUILD COMMIT 2\n" + good + "END " + Fnv1a64("HOPBUILD COMMIT 2\n" + good) + "\n"},
        {"target outside",
         Record(Entry("STN", "Ab3dE9", "/tmp/Hopwatch.STN") + Entry("LNK", "x0Y1z2", lnk))},
        {"other file of the directory",
         Record(Entry("STN", "Ab3dE9", k.dir + "/u.upd") + Entry("LNK", "x0Y1z2", lnk))},
        {"lists swapped", Record(Entry("STN", "x0Y1z2", lnk) + Entry("LNK", "Ab3dE9", stn))},
        {"unknown kind", Record(Entry("FST", "Ab3dE9", stn) + Entry("LNK", "x0Y1z2", lnk))},
        {"suffix with a slash", Record(Entry("STN", "../../", stn) + Entry("LNK", "x0Y1z2", lnk))},
        {"suffix too long", Record(Entry("STN", "Ab3dE9x", stn) + Entry("LNK", "x0Y1z2", lnk))},
        {"length not the path's",
         Record("STN Ab3dE9 3 " + stn + "\n" + Entry("LNK", "x0Y1z2", lnk))},
        {"one list twice", Record(Entry("STN", "Ab3dE9", stn) + Entry("STN", "Ab3dE9", stn))},
        {"bytes after the end", Record(good) + "x"},
    };
  };
  for (size_t i = 0; i < records(probe).size(); ++i) {
    KilledUpdate k;
    auto [what, record] = records(k)[i];
    SCOPED_TRACE(what);
    WriteFile(k.d.dir / "hopbuild.commit", record);
    RunResult r = k.Build();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, BuildOutput("", "", ".", 5, 8));
    EXPECT_EQ(k.d.Stations(), BaseStations());
    EXPECT_EQ(k.d.Links(), BaseLinks());
    EXPECT_EQ(FilesIn(k.d.dir.path()), kDataFiles);
  }
}

// Temporary files of the programs' own pattern beside the files hopbuild writes are removed
// under the lock; a name of any other shape, or beside any other file, is another program's.
TEST(NothingLeftBehind, StaleTemporaryFilesOfTheOwnPatternAreRemoved) {
  const std::vector<std::string> stale = {
      "Hopwatch.STN.tmp-hop-a1B2c3",
      "Hopwatch.LNK.tmp-hop-ZZZZZZ",
      "Hopwatch.FST.tmp-hop-000000",
  };
  const std::vector<std::string> foreign = {
      "Hopwatch.STN.tmp-hop-a1B2c",    // five characters
      "Hopwatch.STN.tmp-hop-a1B2c3d",  // seven
      "Hopwatch.STN.tmp-hop-a1B2c!",
      "Hopwatch.STN.tmpa1B2c3",  // another program's mkstemp
      "Hopwatch.STN.bak",
      "hopwatch.n_v.tmp-hop-a1B2c3",  // kept by hand, never written by hopbuild
      "QQ4MBX.C.tmp-hop-a1B2c3",      // a connect script being written
      "karte.svg.tmp-hop-a1B2c3",     // a map being written
      "xHopwatch.STN.tmp-hop-a1B2c3",
  };
  UpdateDir d(BaseStations(), BaseLinks());
  for (const std::string& name : stale) WriteFile(d.dir / name, "stale");
  for (const std::string& name : foreign) WriteFile(d.dir / name, "keep");
  ASSERT_EQ(mkdir((d.dir / "Hopwatch.LNK.tmp-hop-dir123").c_str(), 0755), 0);
  ASSERT_EQ(symlink("Hopwatch.STN", (d.dir / "Hopwatch.FST.tmp-hop-link12").c_str()), 0);
  RunResult r = RunBuilder(d.dir.path(), "", {}, {{"DIGIDATA", std::nullopt}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, BuildOutput("", "", ".", 5, 8));
  std::vector<std::string> expected = kDataFiles;
  expected.insert(expected.end(), foreign.begin(), foreign.end());
  expected.push_back("Hopwatch.LNK.tmp-hop-dir123");
  expected.push_back("Hopwatch.FST.tmp-hop-link12");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FilesIn(d.dir.path()), expected);
}

// Lists found under another letter case have their temporary files under that name.
TEST(NothingLeftBehind, TemporaryFilesOfListsInOtherLetterCase) {
  TempDir dir;
  WriteFile(dir / "HOPWATCH.STN", BaseStations());
  WriteFile(dir / "HOPWATCH.LNK", BaseLinks());
  WriteFile(dir / "HOPWATCH.STN.tmp-hop-a1B2c3", "stale");
  WriteFile(dir / "Hopwatch.STN.tmp-hop-a1B2c3", "stale too: the name hopbuild would write");
  RunResult r = RunBuilder(dir.path(), "", {}, {{"DIGIDATA", std::nullopt}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(FilesIn(dir.path()),
            (std::vector<std::string>{"HOPWATCH.LNK", "HOPWATCH.STN", "Hopwatch.FST"}));
}

// A list kept elsewhere through a symbolic link has its temporary file beside its target; a
// stale one is removed there too, and nothing else of that directory.
TEST(NothingLeftBehind, TemporaryFileBesideTheTargetOfALinkedList) {
  TempDir data, elsewhere;
  WriteFile(elsewhere / "stations.txt", BaseStations());
  WriteFile(elsewhere / "stations.txt.tmp-hop-a1B2c3", "stale");
  WriteFile(elsewhere / "other.txt.tmp-hop-a1B2c3", "keep");
  ASSERT_EQ(symlink((elsewhere / "stations.txt").c_str(), (data / "Hopwatch.STN").c_str()), 0);
  WriteFile(data / "Hopwatch.LNK", BaseLinks());
  RunResult r = RunBuilder(data.path(), "", {}, {{"DIGIDATA", std::nullopt}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(FilesIn(elsewhere.path()),
            (std::vector<std::string>{"other.txt.tmp-hop-a1B2c3", "stations.txt"}));
}

}  // namespace
}  // namespace hop::test
