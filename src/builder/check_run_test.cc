// hopbuild --check in the data directory's life: it takes the writers' lock (and waits like
// every run), and it checks the lists that a killed update run left to be put in place, as the
// next run will put them, without putting them there.
#include "builder/check_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <thread>

#include "builder/builder_run.h"
#include "builder/data_dir_lock.h"
#include "builder/list_commit.h"
#include "common/atomic_file.h"
#include "util/e2e.h"
#include "util/hopbuild_expect.h"

namespace hop {
namespace {

const std::string kAA =
    "QQ0AA    ,1,OK,2401,DI,FN,RM,  438.300,  1200,QQ1AA ,JO40AA,Aheim,Digi am Berg";
const std::string kBB = "QQ0BB    ,1,TE,2402,MB,DB,PC,         ,  9600,QQ1BB ,JO41BB,Bdorf,Box";

struct Dir {
  test::TempDir dir;
  DataDirPlaces places;
  Dir() {
    places.digidata = dir.path();
    test::WriteFile(dir / "Hopwatch.STN", test::DosLines({kAA, kBB}));
    test::WriteFile(dir / "Hopwatch.LNK", test::DosLines({"QQ0AA,QQ0BB,OK,2401,9600"}));
  }
  int Run(const std::vector<std::string>& args, std::string& out,
          std::chrono::milliseconds wait = kDataDirLockWait) {
    MemoryBudget budget(2147483647);
    StringSink sink;
    int status = BuilderMain({args, args}, places, budget, sink, wait);
    out = sink.data;
    return status;
  }
  std::string P(const std::string& name) const { return dir / name; }
};

// A killed update run left both new lists and its record: the check reads the new lists under
// the lists' names, says so, and changes nothing; the next run puts them in place, and the check
// then finds the same.
TEST(CheckRunTest, ListsOfAKilledUpdateRun) {
  Dir d;
  DataFiles files = FindDataFiles(d.places);
  test::WriteFile(d.P("Hopwatch.STN.tmp-hop-Ab3dE9"),
                  test::DosLines({kAA, kBB.substr(0, 10) + "1,XX" + kBB.substr(14)}));
  test::WriteFile(d.P("Hopwatch.LNK.tmp-hop-x0Y1z2"), test::DosLines({"QQ0AA,QQ0XY,OK,2401,9600"}));
  const std::string record =
      EncodeCommitRecord({{ListKind::kStations, "Ab3dE9", CommitName(files, ListKind::kStations)},
                          {ListKind::kLinks, "x0Y1z2", CommitName(files, ListKind::kLinks)}});
  test::WriteFile(d.P("hopbuild.commit"), record);
  const std::string findings =
      files.StationFileName + ":2: unbekannter Status \"XX\": gelesen als keine Angabe\n" +
      files.LinkFileName +
      ":1: QQ0XY (Rufzeichen B) steht nicht in der Stationsliste: der Link wird nicht gelesen\n"
      "Gepr\x81"
      "ft: " +
      files.StationFileName + " mit 2 Eintr\x84gen, " + files.LinkFileName +
      " mit 0 Links: 2 Fehler";
  std::string out;
  EXPECT_EQ(d.Run({"--check"}, out), 1);
  EXPECT_EQ(out, d.P("hopbuild.commit") +
                     ":1: Hinweis: ein abgebrochener Update-Lauf hat die neue Stationsliste und "
                     "die neue Linkliste noch nicht eingesetzt; gepr\x81"
                     "ft wird, was der "
                     "n\x84"
                     "chste HOPBUILD-Lauf einsetzt\n" +
                     findings + ", 1 Hinweis.\n");
  EXPECT_EQ(test::ReadFile(d.P("hopbuild.commit")), record);
  EXPECT_EQ(test::ReadFile(d.P("Hopwatch.STN")), test::DosLines({kAA, kBB}));
  EXPECT_TRUE(test::FileExists(d.P("Hopwatch.STN.tmp-hop-Ab3dE9")));

  EXPECT_EQ(d.Run({}, out), 0);  // a build completes the commit first
  EXPECT_FALSE(test::FileExists(d.P("hopbuild.commit")));
  EXPECT_EQ(d.Run({"--check"}, out), 1);
  EXPECT_EQ(out, findings + ".\n");
}

// A record that the next run would only remove changes nothing of what is checked.
TEST(CheckRunTest, InvalidCommitRecord) {
  Dir d;
  test::WriteFile(d.P("hopbuild.commit"), "HOPBUILD COMMIT 1\nkaputt\n");
  std::string out;
  EXPECT_EQ(d.Run({"--check"}, out), 0);
  EXPECT_EQ(out, d.P("hopbuild.commit") +
                     ":1: Hinweis: ung\x81ltiger Commit-Eintrag: der n\x84"
                     "chste HOPBUILD-Lauf "
                     "entfernt ihn und setzt keine Liste ein\n"
                     "Gepr\x81"
                     "ft: " +
                     d.P("Hopwatch.STN") + " mit 2 Eintr\x84gen, " + d.P("Hopwatch.LNK") +
                     " mit 1 Link: 1 Hinweis.\n");
  EXPECT_TRUE(test::FileExists(d.P("hopbuild.commit")));
}

// The check reads under the writers' lock: while another run holds it, it waits and says so,
// like every run, and reads once it is free.
TEST(CheckRunTest, WaitsForTheWritersLock) {
  Dir d;
  int fd = ::open(d.dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  std::string out;
  EXPECT_EQ(d.Run({"--check"}, out, std::chrono::milliseconds(30)), EWOULDBLOCK);
  EXPECT_EQ(out, std::string(kLockWaitLine) + "\n" + std::string(kLockGiveUpLine) + "\n");
  std::thread release([fd] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::close(fd);
  });
  EXPECT_EQ(d.Run({"--check"}, out, std::chrono::seconds(30)), 0);
  release.join();
  EXPECT_EQ(out, std::string(kLockWaitLine) +
                     "\nGepr\x81"
                     "ft: " +
                     d.P("Hopwatch.STN") + " mit 2 Eintr\x84gen, " + d.P("Hopwatch.LNK") +
                     " mit 1 Link: keine Befunde.\n");
}

}  // namespace
}  // namespace hop
