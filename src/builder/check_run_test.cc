// hopbuild --check in the data directory's life: it takes the writers' lock (and waits like
// every run), and it checks the lists that a killed update run left to be put in place, as the
// next run will put them, without putting them there.
#include "builder/check_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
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

// The size of the link table decides where a full one stops the build and the update run: the
// connection after which the next free slot reaches MaxLinks is the last read. With an odd size
// that slot is MaxLinks itself, with an even one MaxLinks + 1. Small budgets give both sizes; the
// check and the dry run name the line at which the real runs stop, and the dry run the status
// they end with.
TEST(CheckRunTest, WhereAFullLinkTableStopsTheRuns) {
  std::vector<std::string> stations, links;
  for (int i = 0; i < 40; ++i) {
    char line[96];
    std::snprintf(line, sizeof line,
                  "QQ%04d   ,1,OK,2401,DI,FN,RM,  438.300,  1200,QQ1AA ,JO40AA,O,I", i);
    stations.push_back(line);
  }
  for (int a = 0; a < 40; ++a)
    for (int b = a + 1; b < 40; ++b) {
      char line[64];
      std::snprintf(line, sizeof line, "QQ%04d,QQ%04d,OK,2401,9600", a, b);
      links.push_back(line);
    }
  const int connections = static_cast<int>(links.size());  // 780
  auto run = [](const DataDirPlaces& places, int64_t memory, const std::vector<std::string>& args,
                std::string& out) {
    MemoryBudget budget(memory);
    StringSink sink;
    int status = BuilderMain({args, args}, places, budget, sink, kDataDirLockWait);
    out = sink.data;
    return status;
  };
  // The link slots a budget gives, as a build's statistics show them.
  auto maxLinks = [&](int64_t memory) {
    test::TempDir dir;
    test::WriteFile(dir / "Hopwatch.STN", test::DosLines(stations));
    test::WriteFile(dir / "Hopwatch.LNK", "");
    DataDirPlaces places;
    places.digidata = dir.path();
    std::string out;
    EXPECT_EQ(run(places, memory, {}, out), 0);
    size_t at = out.find("Anzahl der Links: 0 (max: ");
    return at == std::string::npos ? -1 : std::stoi(out.substr(at + 26));
  };
  for (int parity : {1, 0}) {
    int64_t memory = 40000;
    while (maxLinks(memory) % 2 != parity) memory += 24;
    const int slots = maxLinks(memory);
    SCOPED_TRACE(testing::Message() << "MaxLinks " << slots);
    ASSERT_LT(slots / 2 + 2, connections);
    // The line of the connection that stops the runs, and their status: the next free slot.
    const int stopLine = parity == 1 ? (slots - 1) / 2 : slots / 2;
    const int nextSlot = 2 * stopLine + 1;
    ASSERT_EQ(nextSlot, parity == 1 ? slots : slots + 1);
    const int status = nextSlot % 256 == 0 ? 255 : nextSlot % 256;

    test::TempDir dir;
    test::WriteFile(dir / "Hopwatch.STN", test::DosLines(stations));
    test::WriteFile(dir / "Hopwatch.LNK", test::DosLines(links));
    test::WriteFile(dir / "u.upd",
                    "AS:QQ9999,0,OK,2612,DI,FN,RM,438.1,9600,QQ1DD,JO44DD,Dorf,Neu\r\n");
    DataDirPlaces places;
    places.digidata = dir.path();
    const std::string lnk = dir / "Hopwatch.LNK";
    std::string out;
    EXPECT_EQ(run(places, memory, {"--check"}, out), 1);
    EXPECT_EQ(out, lnk + ":" + std::to_string(stopLine) +
                       ": Linktabelle voll: HOPBUILD bricht hier ab (\" Zu viele Links!\", "
                       "h\x94"
                       "chstens " +
                       std::to_string(stopLine - 1) +
                       " Links)\nGepr\x81"
                       "ft: " +
                       (dir / "Hopwatch.STN") + " mit 40 Eintr\x84gen, " + lnk + " mit " +
                       std::to_string(connections) + " Links: 1 Fehler.\n");
    EXPECT_EQ(run(places, memory, {"--check", dir / "u.upd"}, out), 1);
    EXPECT_EQ(out, dir / "u.upd" + ":1: neue Station QQ9999 (Eintragsnummer 0)\n" + lnk + ":" +
                       std::to_string(stopLine) + ": der Update-Lauf bricht hier ab (Exit-Status " +
                       std::to_string(status) +
                       "): die Linktabelle ist voll, nur die Stationsliste wird geschrieben\n"
                       "Update-File " +
                       dir / "u.upd" +
                       ": 1 Zeile mit Wirkung, 0 ohne; der Update-Lauf bricht beim Lesen der "
                       "Linkliste ab, nur die Stationsliste wird geschrieben: 1 Fehler.\n");
    // The real runs.
    EXPECT_EQ(run(places, memory, {}, out), status);
    EXPECT_EQ(run(places, memory, {dir / "u.upd"}, out), status);
  }
}

}  // namespace
}  // namespace hop
