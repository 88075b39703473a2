// What the telling modes do with what they cannot trust or must not touch: texts heard on the
// air that would break an update line, outputs that are data files, a database or list that
// cannot be used; and the edge of the period.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include "heard/heard_tell.h"
#include "hopheard_tell_fixture.h"
#include "update_fixture.h"
#include "util/e2e.h"

namespace hop {
namespace {

using test::HeardDbWriter;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Both calls are in alphabetical order, which the lookup in the station list relies on; the last
// test breaks that order on purpose.
const char kTwoStations[] =
    "QQ0AA    ,1,OK,2612,DI,TH,TN,  438.300,  9600,QQ1XY ,JN48QM,Aheim,Knoten\r\n"
    "QQ0BB    ,1,OK,2601,DI,TH,TN,  438.325,  9600,QQ2XY ,JN49QM,Bdorf,Knoten\r\n";
// The Stand 2601 lies before the month of the links heard in these tests, and the reports are
// expected to print it unchanged.
const char kOneLink[] = "QQ0AA    ,QQ0BB    ,OK,2601,  9600\r\n";

// Gives each test its own directory with two stations and one link between them. The database is
// left out, so a test can choose what was heard or run without one.
class TellEdges : public ::testing::Test {
 protected:
  // The expected texts hold local times such as "03.01.2027 12:00", so the zone is fixed to UTC;
  // tzset makes the C library take up the new value.
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    WriteFile(data / "Hopwatch.STN", kTwoStations);
    WriteFile(data / "Hopwatch.LNK", kOneLink);
  }
  // days is left at its default, which the expected reports show as 30 days.
  TellRequest Request() const {
    TellRequest r;
    r.files = FindDataFiles({data.path(), std::nullopt, ""});
    r.dbPath = data / "hopheard.db";
    r.now = test::kTellNow;
    r.updatePath = data / "neu.upd";
    return r;
  }
  // Both stations broadcast NODES; the link was last heard at `linkHeard` (none when 0).
  void Heard(int64_t linkHeard) {
    HeardDbWriter w(data / "hopheard.db");
    w.Station({"QQ0AA", "AHEIM", 1, test::kTellNow - 60, 9, test::kTellNow - 60});
    w.Station({"QQ0BB", "BDORF", 1, test::kTellNow - 60, 9, test::kTellNow - 60});
    if (linkHeard != 0) w.Link({"QQ0AA", "QQ0BB", 1, linkHeard, 99, "QQ0AA"});
  }
  // Uses EXPECT because a gtest ASSERT cannot stand in a function that returns a value. After a
  // failure the text still goes back to the caller.
  std::string Report(const TellRequest& r) const {
    StringSink out;
    EXPECT_EQ(TellReport(r, out), 0) << out.data;
    return out.data;
  }
  TempDir data;
};

// now is 03.01.2027 12:00, so 30 days reach back to 04.12.2026 12:00, exactly when the link was
// heard: the start belongs to the period.
TEST_F(TellEdges, PeriodIncludesItsFirstSecond) {
  const int64_t since = test::kTellNow - 30 * 86400;
  Heard(since);
  EXPECT_NE(Report(Request()).find("\nbest\x84tigt  QQ0AA     QQ0BB     OK 2601  zuletzt "
                                   "04.12.2026 12:00  Qualit\x84t 99 von QQ0AA\n"),
            std::string::npos);
  // With 29 days the period starts on 05.12.2026 12:00, and the same database now gives a quiet
  // link.
  TellRequest shorter = Request();
  shorter.days = 29;
  EXPECT_NE(Report(shorter).find("\nstill      QQ0AA     QQ0BB     OK 2601  zuletzt 04.12.2026\n"),
            std::string::npos)
      << Report(shorter);
}

TEST_F(TellEdges, OneSecondBeforeThePeriodIsQuiet) {
  // This is 04.12.2026 11:59:59. A quiet link is printed with its day alone, so the date matches
  // the previous test and the word "still" makes the difference.
  Heard(test::kTellNow - 30 * 86400 - 1);
  std::string report = Report(Request());
  EXPECT_NE(report.find("\nstill      QQ0AA     QQ0BB     OK 2601  zuletzt 04.12.2026\n"),
            std::string::npos)
      << report;
}

TEST_F(TellEdges, EmptyDatabaseJudgesNothing) {
  // Creates the database without a row. The listed link must then count as not judgeable, not as
  // quiet, because neither end has been heard sending NODES.
  HeardDbWriter w(data / "hopheard.db");
  std::string report = Report(Request());
  // Compares the whole head of the report, up to the blank line before the first section.
  EXPECT_EQ(report.substr(0, report.find("\n\nBest")),
            "Bericht von hopheard vom 03.01.2027 12:00, Zeitraum 30 Tage (seit 04.12.2026 12:00)\n"
            "Datenbank: " +
                data.path() +
                "/hopheard.db, noch nichts geh\x94rt\n"
                "Listen: " +
                data.path() + "/Hopwatch.STN mit 2 Eintr\x84gen, " + data.path() +
                "/Hopwatch.LNK mit 1 Link");
  EXPECT_NE(report.find("\nZusammenfassung: 0 best\x84tigt, 0 still, 1 nicht beurteilbar, 0 neue "
                        "Links, 0 neue Knoten, 0 andere Rufzeichen\n"),
            std::string::npos)
      << report;
}

// An alias is whatever a node put on the air: a comma in it must not add a field to the "AS:"
// line, a control code must not reach the console, and an alias has six characters at most.
TEST_F(TellEdges, AliasCannotBreakTheUpdateLine) {
  {
    // The block ends the writer's life before the report opens the database.
    HeardDbWriter w(data / "hopheard.db");
    // The alias has nine characters: A , B 01 C 1B [ 2 J. The literal is broken after \x01 because
    // the "C" would otherwise be read as part of the escape.
    w.Station({"QQ9X",
               "A,B\x01"
               "C\x1B[2J",
               test::kTellNow - 7200, test::kTellNow - 3600, 0, test::kTellNow - 3600});
  }
  std::string report = Report(Request());
  // Cut to six characters, with both control codes shown as '?'. The comma may stay, as this line
  // has no comma-separated fields.
  EXPECT_NE(report.find("\nneu-Knoten QQ9X      Alias A,B?C?  zuletzt 03.01.2027 11:00  "
                        "sendet NODES\n"),
            std::string::npos)
      << report;
  StringSink out;
  ASSERT_EQ(TellUpdate(Request(), out), 0) << out.data;
  std::string file = ReadFile(data / "neu.upd");
  // In the update file the comma turns into '?' too, in the comment as well as in the "AS:" line,
  // so both name the same alias. The month heard, January 2027, gives the Stand 2701.
  EXPECT_NE(file.find("\r\n; neue Station QQ9X (Eintragsnummer 1): Alias A?B?C?, zuletzt "
                      "geh\x94rt 03.01.2027 11:00\r\n"
                      "AS:QQ9X,1,OK,2701,,,,,,,,,Alias A?B?C? - geh\x94rt 01/27\r\n"),
            std::string::npos)
      << file;
  // Lets the real hopbuild read the proposal, so the test covers what its reader makes of the line
  // and not just its bytes.
  test::RunResult check = test::Run(test::Binary("hopbuild"), {"--check", "neu.upd"}, data.path(),
                                    {{"DIGIDATA", std::nullopt}});
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_EQ(check.out.substr(0, check.out.find('\n')),
            "neu.upd:9: neue Station QQ9X (Eintragsnummer 1)");
}

TEST_F(TellEdges, RefusesToWriteOverTheDataOrTheDatabase) {
  Heard(test::kTellNow - 60);
  const std::string stations = ReadFile(data / "Hopwatch.STN");
  const std::string db = ReadFile(data / "hopheard.db");
  TempDir elsewhere;
  // A harmless name in another directory that leads to the link list: comparing names alone would
  // not notice it.
  ASSERT_EQ(symlink((data / "Hopwatch.LNK").c_str(), (elsewhere / "link.upd").c_str()), 0);
  // Covers names in other letter case and data files that do not exist yet, besides the lists and
  // the database themselves.
  for (const std::string& path :
       {data / "Hopwatch.STN", data / "hopwatch.stn", data / "HOPWATCH.LNK", data / "Hopwatch.FST",
        data / "hopwatch.n_v", data / "hopheard.db", data / "HopHeard.DB",
        elsewhere / "link.upd"}) {
    TellRequest r = Request();
    r.updatePath = path;
    StringSink out;
    EXPECT_EQ(TellUpdate(r, out), 3) << path;
    EXPECT_EQ(out.data, "hopheard: " + path +
                            " geh\x94rt zu den Daten und wird nicht \x81"
                            "berschrieben.\n");
  }
  EXPECT_EQ(ReadFile(data / "Hopwatch.STN"), stations);
  EXPECT_EQ(ReadFile(data / "Hopwatch.LNK"), kOneLink);
  EXPECT_EQ(ReadFile(data / "hopheard.db"), db);
  // Two lists and the database: no refused path may have left a new file behind.
  EXPECT_EQ(test::FilesIn(data.path()).size(), 2u + 1u);
}

// Runs through the failures one after another, each step removing the cause of the one before: no
// database, then a directory that does not exist, then a station list that cannot be used.
TEST_F(TellEdges, FailuresWriteNothing) {
  TellRequest r = Request();
  StringSink out;
  EXPECT_EQ(TellUpdate(r, out), 4);
  EXPECT_EQ(out.data, "hopheard: Datenbank " + r.dbPath +
                          " fehlt: hopheard --agw, --kiss oder --kiss-file legt sie an\n");
  out.data.clear();
  EXPECT_EQ(TellReport(r, out), 4);
  // A preset text shows that a failed TellJson leaves its output alone.
  std::string json = "unchanged";
  EXPECT_EQ(TellJson(r, out, json), 4);
  EXPECT_EQ(json, "unchanged");

  Heard(test::kTellNow - 60);
  r.updatePath = data / "fehlt/neu.upd";
  out.data.clear();
  // Here 2 is the system's error number for a missing file or directory, the same one the message
  // names.
  EXPECT_EQ(TellUpdate(r, out), 2);
  EXPECT_EQ(out.data, "Runtime error 2: create " + r.updatePath + ": No such file or directory\n");

  // Rewrites the list under the path that r already holds, so the request needs no rebuilding. The
  // sink is emptied before the call so that the exact comparison sees just its message.
  WriteFile(data / "Hopwatch.STN", "QQ0AA    ,1\r\n");
  r.updatePath = data / "neu.upd";
  out.data.clear();
  EXPECT_EQ(TellUpdate(r, out), 1);
  EXPECT_EQ(out.data, "hopheard: " + data.path() +
                          "/Hopwatch.STN hat eine Zeile mit nur einem Komma, an der hopbuild "
                          "abbricht (hopbuild --check zeigt sie)\n");
  EXPECT_FALSE(test::FileExists(data / "neu.upd"));
  // Neither the update file nor a temporary one may remain after the failures.
  for (const std::string& name : test::FilesIn(data.path()))
    EXPECT_EQ(name.find(".tmp-hop-"), std::string::npos) << name;
}

TEST_F(TellEdges, ListOutOfOrderIsReadAsABuildReadsIt) {
  // A halving search for QQ0BB looks at the middle line, QQ0AA, goes on to QQ0CC and ends without
  // a match, although QQ0BB is the first line.
  WriteFile(data / "Hopwatch.STN",
            "QQ0BB    ,1,OK,2601,DI,TH,TN,  438.325,  9600,QQ2XY ,JN49QM,Bdorf,Knoten\r\n"
            "QQ0AA    ,1,OK,2612,DI,TH,TN,  438.300,  9600,QQ1XY ,JN48QM,Aheim,Knoten\r\n"
            "QQ0CC    ,1,OK,2612,DI,TH,TN,  438.300,  9600,QQ1XY ,JN48QM,Cdorf,Knoten\r\n");
  Heard(test::kTellNow - 60);
  std::string report = Report(Request());
  // The halving lookup of the build misses QQ0BB, which is out of order: the link list's link
  // is dropped as a build drops it, and QQ0BB counts as not listed.
  EXPECT_NE(report.find("\nWarnung: " + data.path() +
                        "/Hopwatch.STN ist nicht in alphabetischer Reihenfolge; was die Suche "
                        "nicht findet, gilt als nicht in der Liste (hopbuild --check)\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("\nneu-Knoten QQ0BB     Alias BDORF"), std::string::npos) << report;
}

}  // namespace
}  // namespace hop
