// RunUpdate in-process, for the two paths where the update file disappears during the run: the
// console sink removes it when a stage line appears.
#include "builder/run_update.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "builder/builder_run.h"
#include "util/e2e.h"

namespace hop {
namespace {

// Collects the output and removes `victim` once `trigger` has been written.
class RemovingSink : public OutputSink {
 public:
  RemovingSink(std::string trigger, std::string victim)
      : trigger_(std::move(trigger)), victim_(std::move(victim)) {}
  void Write(std::string_view text) override {
    data += text;
    if (!done_ && data.find(trigger_) != std::string::npos) {
      ::unlink(victim_.c_str());
      done_ = true;
    }
  }
  std::string data;

 private:
  std::string trigger_, victim_;
  bool done_ = false;
};

const std::string kStations =
    "QQ0AA    ,0,OK,9301,DI,FN,RM,  438.200,  1200,QQ1AA ,JO40AA,Aheim,Digi am Berg\r\n"
    "QQ0BB    ,0,TE,9302,MB,DB,PC,         ,  9600,QQ1BB ,JO41BB,Bdorf,Box\r\n";
const std::string kLinks = "QQ0AA    ,QQ0BB    ,OK,9301,  9600\r\n";

struct UpdateRun {
  test::TempDir dir;
  int status = -1;
  std::string out;
  explicit UpdateRun(const std::string& trigger) {
    test::WriteFile(dir / "Hopwatch.STN", kStations);
    test::WriteFile(dir / "Hopwatch.LNK", kLinks);
    std::string update = dir / "u.upd";
    test::WriteFile(update, "DS:QQ0BB\r\nDL:QQ0AA,QQ0BB\r\n");
    DataDirPlaces places;
    places.digidata = dir.path() + "/";
    MemoryBudget budget(100000000);
    RemovingSink sink(trigger, update);
    status = BuilderMain({{update}, {"u.upd"}}, places, budget, sink);
    out = test::MaskMemory(sink.data);
  }
};

const std::string kHead = "\nHOPBUILD V" HOP_VERSION
                          " - \x9a"
                          "bersetzt Stations- und Linkliste f\x81r HOPWATCH\n"
                          " Freier Speicher: # Bytes.\n";

TEST(RunUpdate, UpdateFileGoneBeforeTheLinkPass) {
  UpdateRun run("\n\rLinktabelle aufbauen \r\n");
  // Half the update is applied: no success, but the error number of the failed open, as before
  // the station pass.
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, kHead +
                         "\n\rDigipeater laden \r\n\n\rDigi-Update bearbeiten \r\n"
                         "\n\rDigidaten sortieren und speichern\r\n\n\rLinktabelle aufbauen \r\n"
                         "\n Update-File u.upd kann nicht ge\x94"
                         "ffnet werden.\n"
                         " Programm vorzeitig beendet.\n\n");
  // The station list is new already; the link list stays as it was.
  EXPECT_EQ(test::ReadFile(run.dir / "Hopwatch.STN"),
            "QQ0AA    ,0,OK,9301,DI,FN,RM,  438.200,  1200,QQ1AA ,JO40AA,Aheim,Digi am Berg\r\n");
  EXPECT_EQ(test::ReadFile(run.dir / "Hopwatch.LNK"), kLinks);
}

TEST(RunUpdate, UpdateFileGoneBeforeTheStationPassIsARuntimeError) {
  UpdateRun run("\n\rDigipeater laden \r\n");
  EXPECT_EQ(run.status, 2);
  std::string expected =
      kHead + "\n\rDigipeater laden \r\n\n\rDigi-Update bearbeiten \r\n" + "Runtime error 2";
  EXPECT_EQ(run.out.substr(0, expected.size()), expected);
  EXPECT_EQ(test::ReadFile(run.dir / "Hopwatch.STN"), kStations);
  EXPECT_EQ(test::ReadFile(run.dir / "Hopwatch.LNK"), kLinks);
}

}  // namespace
}  // namespace hop
