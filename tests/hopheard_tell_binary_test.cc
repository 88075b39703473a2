// The telling modes through the real hopheard: the sample capture read and told against the
// sample network (written out by hand), the character sets of the report, the JSON and the
// update file, the messages and exit statuses, and the whole round of proposal, dry run, update
// run, build and report. The program's "now" is the clock's, so the hand-worked network's
// database is moved to it here, and dates are those the test gave.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <nlohmann/json.hpp>
#include <string>

#include "hopheard_tell_fixture.h"
#include "util/e2e.h"

namespace hop::test {
namespace {

// Runs the built hopheard, and hopbuild for the full round, against station and link lists with a
// heard database in a temporary directory. The database comes from reading the sample capture or
// is written directly by the fixture's SQL writer; --report, --json and --update then read it, and
// the tests compare text, files and exit statuses. Heard() gives all these runs the same
// surroundings. The class keeps no state, so each test builds its own directory and must put the
// lists and database there before asking for a report.
class HopheardTell : public ::testing::Test {
 protected:
  // A skip raised in SetUp also keeps the test body from running, so a build without hopheard
  // reports skipped tests, not failures.
  void SetUp() override {
    if (!FileExists(Binary("hopheard"))) GTEST_SKIP() << "hopheard is not built";
  }
  // The directory is both working directory and DIGIDATA, so a bare name such as u.upd lands
  // beside the lists. UTC makes the program's local times agree with TimeText, and the default
  // locale makes umlauts single bytes such as \x84.
  RunResult Heard(const std::vector<std::string>& args, const std::string& dir,
                  const std::string& locale = "C.CP437") const {
    return test::Run(Binary("hopheard"), args, dir,
                     {{"DIGIDATA", dir}, {"TZ", "UTC"}, {"LC_ALL", locale}});
  }
};

// The capture's frames count as heard at the --time given.
std::string TimeText(std::time_t t, const char* format) {
  struct tm utc {};
  gmtime_r(&t, &utc);
  // The longest format used here gives 16 characters plus the terminator. A longer one must still
  // fit, because strftime leaves the buffer's contents undefined when it does not.
  char text[32];
  strftime(text, sizeof text, format, &utc);
  return text;
}

TEST_F(HopheardTell, SampleCaptureToldAgainstTheSampleNetwork) {
  TempDir dir;
  for (const char* f : {"examples/network/Hopwatch.STN", "examples/network/Hopwatch.LNK"})
    WriteFile(dir / std::string(f).substr(std::string(f).rfind('/') + 1), ReadFile(SourcePath(f)));
  // One hour ago lies inside the report's period on whatever day the test runs. The value is taken
  // once, so all expected dates stay the same if the clock passes a minute during the test.
  const std::time_t heard = std::time(nullptr) - 3600;
  const std::string at = TimeText(heard, "%d.%m.%Y %H:%M"), month = TimeText(heard, "%y%m");
  RunResult read = Heard({"--kiss-file", SourcePath("examples/heard/nodes.kiss"), "--time",
                          TimeText(heard, "%Y-%m-%d %H:%M")},
                         dir.path());
  ASSERT_EQ(read.status, 0) << read.out << read.err;

  RunResult report = Heard({"--report"}, dir.path());
  ASSERT_EQ(report.status, 0) << report.out << report.err;
  // The head of the report is cut off because it depends on the clock and the temporary path. If
  // the heading is not found, substr throws and the test fails.
  std::string sections = report.out.substr(report.out.find("\n\nBest\x84tigte Links"));
  auto confirmed = [&](const char* a, const char* b, const char* listed, int q, const char* by) {
    return std::string("best\x84tigt  ") + a + b + listed + "  zuletzt " + at + "  Qualit\x84t " +
           std::to_string(q) + " von " + by + "\n";
  };
  // The text starts with two newlines, so the search from 2 finds the end of the heading, and the
  // first row begins behind it. Adding 1 to the end keeps the last row's own newline.
  size_t begin = sections.find('\n', 2) + 1, end = sections.find("\n\nStill") + 1;
  EXPECT_EQ(sections.substr(begin, end - begin),
            confirmed("QQ0HD     ", "QQ0KL     ", "OK 2404", 192, "QQ0KL") +
                confirmed("QQ0KL     ", "QQ0NP     ", "OK 2312", 180, "QQ0KL") +
                confirmed("QQ0KL     ", "QQ0SYS    ", "OK 2309", 200, "QQ0KL") +
                confirmed("QQ0KL     ", "QQ1KL     ", "OK 2310", 210, "QQ1KL") +
                confirmed("QQ0TCP    ", "QQ3XY     ", "WI 2402", 220, "QQ3XY") +
                confirmed("QQ1HD     ", "QQ1KL     ", "OK 2311", 190, "QQ1KL") +
                confirmed("QQ1KL     ", "QQ1MBX    ", "WI 2311", 230, "QQ1KL") +
                confirmed("QQ1KL     ", "QQ1NP     ", "OK 2403", 180, "QQ1KL") +
                confirmed("QQ1KL     ", "QQ2KL     ", "OK 2402", 200, "QQ1KL") +
                confirmed("QQ1KL     ", "QQ2XY     ", "OK 2404", 205, "QQ2XY") +
                confirmed("QQ1NP     ", "QQ2XY     ", "OK 2311", 170, "QQ2XY") +
                confirmed("QQ3NP     ", "QQ3XY     ", "OK 2402", 180, "QQ3XY") +
                confirmed("QQ3RT     ", "QQ3XY     ", "OK 2404", 170, "QQ3XY"));
  std::string rest = sections.substr(sections.find("\n\nStill"));
  // The rest of the "Still" heading is skipped up to its count, as the heading's date moves with
  // the clock.
  EXPECT_EQ(rest.substr(rest.find(": 1\n")),
            ": 1\n"
            "still      QQ0KL     QQ1UN     IS 2404  nie geh\x94rt\n"
            "\n"
            "Nicht beurteilbare Links (ein Ende hat nie NODES gesendet): 81\n"
            "\n"
            "Geh\x94rte Links, die in der Linkliste fehlen: 2\n"
            "neu-Link   QQ1UN     QQ2XY     zuletzt " +
                at +
                "  Qualit\x84t 110 von QQ1UN\n"
                "neu-Link   QQ2XY     QQ5NEU    zuletzt " +
                at +
                "  Qualit\x84t 190 von QQ5NEU  (QQ5NEU nicht in der Stationsliste)\n"
                "\n"
                "Geh\x94rte Knoten, die in der Stationsliste fehlen: 1\n"
                "neu-Knoten QQ5NEU    Alias NEUDIG  zuletzt " +
                at +
                "  sendet NODES, 1 Rahmen\n"
                "\n"
                "Andere geh\x94rte Rufzeichen, die in der Stationsliste fehlen: 1\n"
                "geh\x94rt     QQ7USR              zuletzt " +
                at +
                "  1 Rahmen\n"
                "\n"
                "Zusammenfassung: 13 best\x84tigt, 1 still, 81 nicht beurteilbar, 2 neue Links, 1 "
                "neuer Knoten, 1 anderes Rufzeichen\n");

  RunResult update = Heard({"--update", "vorschlag.upd"}, dir.path());
  ASSERT_EQ(update.status, 0) << update.out << update.err;
  std::string file = ReadFile(dir / "vorschlag.upd");
  // The line ends on both sides pin whole lines, not parts of longer ones. The entry's Stand is
  // the month of hearing, for example 2701 for January 2027.
  EXPECT_NE(file.find("\r\n; neue Station QQ5NEU (Eintragsnummer 1): Alias NEUDIG, zuletzt "
                      "geh\x94rt " +
                      at + "\r\nAS:QQ5NEU,1,OK," + month + ",,,,,,,,,Alias NEUDIG - geh\x94rt " +
                      TimeText(heard, "%m/%y") + "\r\n"),
            std::string::npos)
      << file;
  EXPECT_NE(file.find("\r\nAL:QQ1UN,QQ2XY,OK," + month + ",\r\n"), std::string::npos);
  EXPECT_NE(file.find("\r\nAL:QQ2XY,QQ5NEU,OK," + month + ",\r\n"), std::string::npos);
  // Without --quiet-status a quiet link is proposed as a comment only, so applying the file would
  // not change that link.
  EXPECT_NE(file.find("\r\n; still gewordener Link QQ0KL - QQ1UN (IS, Stand 2404): nie "
                      "geh\x94rt\r\n"),
            std::string::npos);
}

// The round a sysop goes: propose, preview, apply, build, and report again.
TEST_F(HopheardTell, ProposalAppliedByHopbuildLeavesNothingNew) {
  TellNetworkDir net;
  // All stored times move by the same amount, so their distances to "now" stay as worked out. A
  // link last heard on 15.11.2026 remains 49 days old and outside the 30 days.
  const int64_t shift = static_cast<int64_t>(std::time(nullptr)) - kTellNow;
  {
    // The block closes the writer before hopheard opens the file. Its constructor runs the schema
    // again on the filled database, so that SQL must be repeatable or Exec throws.
    HeardDbWriter w(net.db());
    // Adding to NULL gives NULL in SQL, so stations without a last_nodes time keep none and their
    // links remain impossible to judge.
    w.Exec("UPDATE station SET first_heard = first_heard + " + std::to_string(shift) +
           ", last_heard = last_heard + " + std::to_string(shift) + ", last_nodes = last_nodes + " +
           std::to_string(shift));
    w.Exec("UPDATE link SET first_heard = first_heard + " + std::to_string(shift) +
           ", last_heard = last_heard + " + std::to_string(shift));
  }
  const std::string dir = net.data.path();
  RunResult before = Heard({"--report"}, dir);
  ASSERT_EQ(before.status, 0) << before.out << before.err;
  EXPECT_TRUE(
      before.out.ends_with("\nZusammenfassung: 2 best\x84tigt, 3 still, 1 nicht "
                           "beurteilbar, 3 neue Links, 2 neue Knoten, 1 anderes "
                           "Rufzeichen\n"))
      << before.out;
  RunResult update = Heard({"--update", "u.upd", "--quiet-status", "D"}, dir);
  ASSERT_EQ(update.status, 0) << update.out << update.err;
  RunResult check = test::Run(Binary("hopbuild"), {"--check", "u.upd"}, dir, {{"DIGIDATA", dir}});
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_EQ(check.out.find("ohne Wirkung"), std::string::npos) << check.out;
  // The dry run must find an effect in each update line; a proposal repeating what the lists
  // already hold would be counted under "ohne".
  EXPECT_NE(check.out.find(" Zeilen mit Wirkung, 0 ohne;"), std::string::npos) << check.out;
  ASSERT_EQ(test::Run(Binary("hopbuild"), {"u.upd"}, dir, {{"DIGIDATA", dir}}).status, 0);
  // The run without arguments builds from the lists that the update run has just changed, so it
  // must come second.
  ASSERT_EQ(test::Run(Binary("hopbuild"), {}, dir, {{"DIGIDATA", dir}}).status, 0);
  RunResult after = Heard({"--report"}, dir);
  // The 3 new links join the 2 confirmed ones to make 5, and both new nodes are now listed. The
  // quiet links stay at 3 because a link set to DF is still in the list, and the other call was
  // not proposed.
  EXPECT_TRUE(
      after.out.ends_with("\nZusammenfassung: 5 best\x84tigt, 3 still, 1 nicht "
                          "beurteilbar, 0 neue Links, 0 neue Knoten, 1 anderes "
                          "Rufzeichen\n"))
      << after.out;
}

TEST_F(HopheardTell, CharacterSetsOfReportJsonAndUpdateFile) {
  TempDir top;
  const std::string dir = top / "Daten-\xC3\xBC";  // a folder name in UTF-8
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  WriteFile(dir + "/Hopwatch.STN", kTellStations);
  WriteFile(dir + "/Hopwatch.LNK", kTellLinks);
  WriteTellDb(dir + "/hopheard.db");
  // The report in the console's character set: code page 437 raw, or UTF-8. The folder's
  // name is taken in the locale's character set too: under CP437 its bytes are code page 437.
  RunResult cp437 = Heard({"--report", "--days", "3650"}, dir, "C.CP437");
  // This database keeps its fixed dates, so the longest period allowed, 3650 days, is used to hold
  // them whatever the clock says.
  RunResult utf8 = Heard({"--report", "--days", "3650"}, dir, "C.UTF-8");
  ASSERT_EQ(cp437.status, 0) << cp437.out << cp437.err;
  EXPECT_NE(cp437.out.find("\nbest\x84tigt  QQ0AA"), std::string::npos);
  // Read as code page 437 and written as code page 437, the name's two bytes come out unchanged.
  EXPECT_NE(cp437.out.find("Daten-\xC3\xBC/Hopwatch.STN"), std::string::npos);
  EXPECT_NE(utf8.out.find("\nbest\xC3\xA4tigt  QQ0AA"), std::string::npos);
  EXPECT_NE(utf8.out.find("Daten-\xC3\xBC/Hopwatch.STN"), std::string::npos);
  // The JSON in UTF-8 whatever the locale, and nothing else on standard output.
  struct {
    const char* locale;
    std::string folder;
  } jsonCases[] = {{"C.UTF-8", "Daten-\xC3\xBC"},
                   {"C.CP437", "Daten-\xE2\x94\x9C\xE2\x95\x9D"}};  // the bytes as CP437
  for (const auto& c : jsonCases) {
    RunResult json = Heard({"--json", "--days", "3650"}, dir, c.locale);
    ASSERT_EQ(json.status, 0) << json.err;
    // The parser throws on text before or after the document, so this also proves that standard
    // output holds nothing but the JSON.
    nlohmann::json doc = nlohmann::json::parse(json.out);
    EXPECT_EQ(doc["lists"]["stationList"], top.path() + "/" + c.folder + "/Hopwatch.STN")
        << c.locale;
    EXPECT_EQ(doc["summary"]["newNodes"], 3) << c.locale;  // QQ8ALT too, within 3650 days
  }
  // The update file in code page 437 with CR LF, whatever the locale.
  RunResult update = Heard({"--update", "u.upd", "--days", "3650"}, dir, "C.UTF-8");
  ASSERT_EQ(update.status, 0) << update.out << update.err;
  std::string file = ReadFile(dir + "/u.upd");
  EXPECT_NE(file.find("Alias NEU DI - geh\x94rt 01/27\r\n"), std::string::npos) << file;
  // The folder's name is converted as well: its two UTF-8 bytes C3 BC become the single byte 81.
  EXPECT_NE(file.find("Daten-\x81/Hopwatch.STN"), std::string::npos);
  EXPECT_NE(update.out.find("Update-Datei u.upd geschrieben: 3 neue Stationen (AS:)"),
            std::string::npos)
      << update.out;
}

TEST_F(HopheardTell, MessagesAndStatuses) {
  TellNetworkDir net;
  const std::string dir = net.data.path();
  // Leaves the lists in place, so the next runs fail for want of a database alone, with status 4.
  std::remove(net.db().c_str());
  const std::string missing = "hopheard: Datenbank " + dir +
                              "/hopheard.db fehlt: hopheard --agw, --kiss oder "
                              "--kiss-file legt sie an\n";
  RunResult report = Heard({"--report"}, dir);
  EXPECT_EQ(report.status, 4);
  EXPECT_EQ(report.out + report.err, missing);
  RunResult json = Heard({"--json"}, dir);
  EXPECT_EQ(json.status, 4);
  EXPECT_EQ(json.out, "");  // a script reading the JSON gets none, the message is apart
  EXPECT_EQ(json.err, missing);
  // The database is back, so the refusal below can only concern the file name given to --update.
  WriteTellDb(net.db());
  RunResult refused = Heard({"--update", "Hopwatch.STN"}, dir);
  EXPECT_EQ(refused.status, 3);
  EXPECT_EQ(refused.out + refused.err,
            "hopheard: Hopwatch.STN geh\x94rt zu den Daten und wird nicht \x81"
            "berschrieben.\n");
  // A refusal that came after opening the file for writing would show here as an emptied or
  // altered list.
  EXPECT_EQ(ReadFile(dir + "/Hopwatch.STN"), kTellStations);
  TempDir empty;
  // The directory lacks the lists and the database alike; status 1, not 4, shows that the missing
  // list is reported first. Run is called directly because Heard does not set SPDIR.
  RunResult noLists = test::Run(Binary("hopheard"), {"--report"}, empty.path(),
                                {{"DIGIDATA", empty.path()}, {"SPDIR", empty.path()}});
  EXPECT_EQ(noLists.status, 1);
  EXPECT_NE((noLists.out + noLists.err).find("Hopwatch.STN nicht gefunden! "), std::string::npos);
}

}  // namespace
}  // namespace hop::test
