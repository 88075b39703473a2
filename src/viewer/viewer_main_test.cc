/*
 * Runs the viewer's start sequence inside the test process and compares output and exit status
 * with what a user would get. The fixtures supply a fast-load file and station list in a
 * directory, RunMain hands that directory and a memory budget to ViewerMain, and a StringSink
 * catches the text, which is in code page 437. RunMain bypasses the option parser, which has its
 * own table of command lines at the end.
 */
#include "viewer/viewer_main.h"

#include <gtest/gtest.h>

#include "viewer/core/command_line.h"
#include "viewer/core/viewer_testing.h"

namespace hop {
namespace {

using test::DataDirFixture;
using test::FastFileBytes;
using test::Link;
using test::Station;

struct MainRun {
  int status;
  std::string out;
};

// The same strings serve as `raw` and `text`, so arguments here must be plain ASCII. Without an
// `errors` sink the sysop's report on a refused load goes unchecked.
MainRun RunMain(const DataDirFixture& d, std::vector<std::string> args, int64_t budgetBytes,
                std::optional<std::string> own = std::nullopt) {
  DataDirPlaces places;
  places.digidata = d.dir.path();
  ViewerArgs a;
  a.raw = args;
  a.text = args;
  MemoryBudget budget(budgetBytes);
  StringSink console;
  int status = ViewerMain(a, places, own, budget, console);
  return {status, console.data};
}

// After a successful load ViewerMain prints one more blank line, hence the "\n" that the
// expectations add. A refused load returns before that line, so there the "\n" belongs to the
// refusal message.
const std::string kHead = "\n" + ViewerBanner() + "\n";

TEST(ViewerMain, SmallMemoryRefusesTheLoad) {
  std::vector<StationRecord> stations;
  // Ten stations take twelve index places of 14 bytes, since places 0 and 11 are spare.
  for (int i = 0; i < 10; ++i) stations.push_back(Station("QQ" + std::to_string(10 + i)));
  DataDirFixture d(FastFileBytes(stations, {Link(1, 2), Link(2, 1)}));
  // Places 0..11 of the index need 168 bytes; 100 give places 0..5 (100 -> 30 after five,
  // then 30 -> 16), so S = 5; L = (2 + 1) / 2.
  MainRun r = RunMain(d, {"QQ10"}, 100);
  EXPECT_EQ(r.status, kFastFileRefusedStatus);
  EXPECT_EQ(r.out, kHead +
                       "\nSpeicher zu klein f\x81r alle Eintr\x84ge.\n"
                       "Verkleinern Sie STN-Datei auf 5 Eintr\x84ge bzw.\n"
                       "LNK-Datei auf 1 Eintr\x84ge.\n\n"
                       "Programm kann nicht gestartet werden.\n\n");
}

TEST(ViewerMain, FrequencyBeforeCall) {
  // A station whose call reads as a frequency is never reported: the frequency reading wins.
  StationRecord odd = Station("438.2");
  // Gives the frequency search a hit: the second 438.2 in the answer is this station's call,
  // listed under the frequency.
  odd.UserQrg = "  438.200";
  DataDirFixture d(FastFileBytes({odd}, {}),
                   "438.2    ,1,OK,9310,DI,FN,RM,  438.200,  1200,,,Ort,Info\r\n");
  MainRun r = RunMain(d, {"438.2"}, 1 << 20);
  EXPECT_EQ(r.out, kHead + "\nSuche nach QRG: 438.2 MHz\n438.2\n\n");
}

TEST(ViewerMain, CallBeforeLocatorAndPrefix) {
  // JN48QM is both a call in the list and a well-formed locator, and JN4 is a call as well as the
  // beginning of JN48QM. JO62QM is no call, so asking for it reaches the locator answer.
  StationRecord loc = Station("JN48QM", "JO62QM");
  DataDirFixture d(FastFileBytes({Station("JN4"), loc}, {}),
                   "JN4      ,1,OK,9310,DI,FN,RM,,,,,,\r\n"
                   "JN48QM   ,1,OK,9310,DI,FN,RM,,,,JO62QM,,\r\n");
  MainRun call = RunMain(d, {"jn48qm"}, 1 << 20, "JO62QM");
  EXPECT_TRUE(call.out.starts_with(kHead + "\nInformationen zu JN48QM   (in Betrieb)")) << call.out;
  MainRun prefixCall = RunMain(d, {"JN4"}, 1 << 20);
  EXPECT_TRUE(prefixCall.out.starts_with(kHead + "\nInformationen zu JN4      (in Betrieb)"))
      << prefixCall.out;
  MainRun locator = RunMain(d, {"JO62QM"}, 1 << 20, "JN48QM");
  // The centre of the square, without the fraction: 12 degrees + 16 * 5' + 2.5' = 13 degrees 22.5'
  // east, 52 degrees + 12 * 2.5' + 1.25' = 52 degrees 31.25' north. The literals break after \xF8
  // because the digits that follow would extend the escape.
  EXPECT_EQ(locator.out, kHead +
                             "\nLocator JO62QM   = 13\xF8"
                             "22' Ost, 52\xF8"
                             "31' Nord \n\n"
                             "Entfernung zu JN48QM : 527 km\n"
                             "Richtung von JN48QM aus : 31\xF8\n\n");
}

TEST(ViewerMain, ListsNotFoundEndWithStatus1) {
  test::TempDir empty;
  DataDirPlaces places;
  places.digidata = empty.path();
  places.spdir = empty.path();
  places.programDir = empty.path() + "/";
  ViewerArgs a;
  MemoryBudget budget(1 << 20);
  StringSink console;
  // The current directory of the test holds no station list either.
  ASSERT_FALSE(IsPresentFile("Hopwatch.STN"));
  EXPECT_EQ(ViewerMain(a, places, std::nullopt, budget, console), 1);
  // No banner comes first, as the run ends before it; the catch in ViewerMain adds the line end.
  EXPECT_EQ(console.data, "Hopwatch.STN nicht gefunden! \n");
}

// The options stand before everything and make the whole line options; nothing after them is
// taken for a call or a route, and what is not an option there is refused.
TEST(ParseViewerArgs, OptionsFirstAndNothingElse) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    bool resident;
    std::string log;
    std::vector<std::string> queries;  // what is left for the queries
  } cases[] = {
      {{}, true, false, "", {}},
      {{"QQ0AA"}, true, false, "", {"QQ0AA"}},
      {{"QQ0AA", "--log", "f"}, true, false, "", {"QQ0AA", "--log", "f"}},  // a route, as ever
      {{"--resident"}, true, true, "", {}},
      {{"--log", "/var/log/h.log"}, true, false, "/var/log/h.log", {}},
      {{"--log", "f", "--resident"}, true, true, "f", {}},
      {{"--resident", "--log", "f"}, true, true, "f", {}},
      {{"--log", "--resident"}, false, false, "", {}},  // the name forgotten
      {{"--log"}, false, false, "", {}},
      {{"--log", ""}, false, false, "", {}},
      {{"--resident", "--log"}, false, false, "", {}},
      {{"--resident", "QQ0AA"}, false, false, "", {}},
      {{"--log", "f", "QQ0AA", "QQ0BB"}, false, false, "", {}},
      {{"--resident", "--resident"}, false, false, "", {}},
      {{"--log", "f", "--log", "g"}, false, false, "", {}},
  };
  for (const Case& c : cases) {
    std::string name;
    // The brackets keep an empty argument visible: {"--log", ""} is traced as [--log][].
    for (const std::string& a : c.args) name += "[" + a + "]";
    SCOPED_TRACE(name);
    std::string problem;
    std::optional<ViewerArgs> a = ParseViewerArgs(c.args, c.args, problem);
    ASSERT_EQ(a.has_value(), c.ok) << problem;
    if (!a) {
      EXPECT_FALSE(problem.empty());
      // A refused line leaves no ViewerArgs to look into, so the other fields of its case are not
      // compared.
      continue;
    }
    EXPECT_EQ(a->residentOnly, c.resident);
    EXPECT_EQ(a->logFile, c.log);
    EXPECT_EQ(a->text, c.queries);
  }
  std::string problem;
  ParseViewerArgs({"--log"}, {"--log"}, problem);
  EXPECT_EQ(problem, "--log braucht den Namen der Log-Datei");
  ParseViewerArgs({"--resident", "QQ0AA"}, {"--resident", "QQ0AA"}, problem);
  EXPECT_EQ(problem,
            "nach --resident stehen nur --resident und --log DATEI, je einmal (nicht QQ0AA)");
}

}  // namespace
}  // namespace hop
