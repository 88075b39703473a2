// The report, the JSON and the update proposal on the small hand-worked network, called in
// process; the proposal then previewed and applied by the real hopbuild, after which the report
// finds nothing new.
#include "heard/heard_tell.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "hopheard_tell_fixture.h"
#include "util/e2e.h"

namespace hop {
namespace {

using test::ReadFile;
using test::RunResult;
using test::TellNetworkDir;
using Json = nlohmann::json;

// Each test gets its own TellNetworkDir, so a proposal written or lists changed by one test are
// not seen by the next. The tests call the tell functions directly and compare against texts kept
// in the fixture header, which therefore have to change together with the wording of the output.
class TellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Month stamps and printed times depend on the time zone, so it is pinned before anything is
    // formatted; tzset makes the C library take up the new value in this running process.
    setenv("TZ", "UTC", 1);
    tzset();
  }
  // Builds the request that all tests share. The fixed now keeps the 30 day window and the month
  // 2701 the same on whatever day the tests run, and days stays at its default.
  TellRequest Request(std::optional<char> quiet = std::nullopt) const {
    TellRequest r;
    r.files = FindDataFiles({net.data.path(), std::nullopt, ""});
    r.dbPath = net.db();
    r.now = test::kTellNow;
    r.quietStatus = quiet;
    r.updatePath = net.data / "vorschlag.upd";
    return r;
  }
  // The status is checked with EXPECT because a fatal ASSERT can only stand in a function
  // returning void; a failed run still hands back the text it produced.
  std::string Report() const {
    StringSink out;
    EXPECT_EQ(TellReport(Request(), out), 0) << out.data;
    return out.data;
  }
  // hopbuild in the data directory, the update file named as the proposal names it.
  RunResult Hopbuild(const std::vector<std::string>& args) const {
    return test::Run(test::Binary("hopbuild"), args, net.data.path(), {{"DIGIDATA", std::nullopt}});
  }
  TellNetworkDir net;
};

TEST_F(TellTest, ReportOfTheSmallNetwork) {
  EXPECT_EQ(Report(), test::TellReportText(net.data.path()));
}

TEST_F(TellTest, JsonOfTheSmallNetwork) {
  StringSink out;
  std::string json;
  ASSERT_EQ(TellJson(Request(), out, json), 0) << out.data;
  // Messages and JSON take separate ways out, so a successful run has to leave the message sink
  // empty.
  EXPECT_EQ(out.data, "");
  ASSERT_FALSE(json.empty());
  EXPECT_EQ(json.back(), '\n');
  const std::string dir = net.data.path();
  // The window begins at now minus 30 * 86400, which is 1798977600 - 2592000 = 1796385600. QQ0AA -
  // QQ0CC, last heard at 1798795800, falls inside and is confirmed; QQ0BB - QQ0CC at 1794729600
  // falls before it and is quiet, like the links with null that were not heard at all. The 2
  // confirmed, 3 quiet and 1 unjudged links add up to the 6 connections of the lists.
  Json expected = Json::parse(R"({
    "now": 1798977600, "days": 30, "since": 1796385600,
    "database": {"path": ")" + dir +
                              R"(/hopheard.db", "stations": 9, "links": 7,
                 "firstHeard": 1790838000, "lastHeard": 1798891200, "skippedRows": 0,
                 "tally": {"damaged_entries": 2, "damaged_frames": 1, "frames": 135,
                           "nodes_entries": 97, "nodes_frames": 42, "polls": 1}},
    "lists": {"stationList": ")" +
                              dir + R"(/Hopwatch.STN", "linkList": ")" + dir +
                              R"(/Hopwatch.LNK", "entries": 5, "connections": 6,
              "orderWarnings": 0},
    "confirmed": [
      {"a": "QQ0AA", "b": "QQ0BB", "status": "OK", "stand": "2601", "lastHeard": 1798884000,
       "quality": 200, "reporter": "QQ0BB"},
      {"a": "QQ0AA", "b": "QQ0CC", "status": "TE", "stand": "2701", "lastHeard": 1798795800,
       "quality": 150, "reporter": "QQ0AA"}],
    "quiet": [
      {"a": "QQ0AA", "b": "QQ0DD-2", "status": "PL", "stand": "2612", "lastHeard": null},
      {"a": "QQ0BB", "b": "QQ0CC", "status": "OK", "stand": "2611", "lastHeard": 1794729600},
      {"a": "QQ0CC", "b": "QQ0DD-2", "status": "DF", "stand": "2606", "lastHeard": null}],
    "unjudged": 1,
    "newLinks": [
      {"a": "QQ0AA", "b": "QQ9NEU", "firstHeard": 1797783000, "lastHeard": 1798891200,
       "quality": 180, "reporter": "QQ9NEU", "aListed": true, "bListed": false},
      {"a": "QQ0BB", "b": "QQ0DD-2", "firstHeard": 1797783000, "lastHeard": 1798887600,
       "quality": 120, "reporter": "QQ0BB", "aListed": true, "bListed": true},
      {"a": "QQ0CC", "b": "QQ0CC-1", "firstHeard": 1797783000, "lastHeard": 1798795800,
       "quality": 90, "reporter": "QQ0CC", "aListed": true, "bListed": false}],
    "newNodes": [
      {"call": "QQ0CC-1", "alias": "CC1", "firstHeard": 1797783000, "lastHeard": 1798795800,
       "frames": 0, "lastNodes": null, "sameBaseCall": ["QQ0CC"]},
      {"call": "QQ9NEU", "alias": "NEU DI", "firstHeard": 1797783000, "lastHeard": 1798891200,
       "frames": 5, "lastNodes": 1798891200, "sameBaseCall": []}],
    "otherCalls": [
      {"call": "QQ5USR", "firstHeard": 1797783000, "lastHeard": 1798829100, "frames": 3,
       "sameBaseCall": []}],
    "older": {"links": 1, "calls": 1},
    "summary": {"confirmed": 2, "quiet": 3, "unjudged": 1, "newLinks": 3, "newNodes": 2,
                "otherCalls": 1}
  })");
  // Comparing parsed values leaves spacing and the order of keys free, but the order inside each
  // array still counts.
  EXPECT_EQ(Json::parse(json), expected);
}

TEST_F(TellTest, ProposalOfTheSmallNetwork) {
  StringSink out;
  ASSERT_EQ(TellUpdate(Request(), out), 0) << out.data;
  const std::string name = net.data / "vorschlag.upd";
  // Two links are confirmed but only one gets a new Stand: QQ0AA - QQ0BB goes from 2601 to 2701,
  // while QQ0AA - QQ0CC carries 2701 already. The text is code page 437, where \x84 is the a
  // umlaut.
  EXPECT_EQ(out.data, "Update-Datei " + name +
                          " geschrieben: 2 neue Stationen (AS:), 3 neue Links (AL:), 1 Stand "
                          "best\x84tigter Links (ML:), 3 stille Links als Kommentar\n"
                          "Vorschau: hopbuild --check " +
                          name + "\n");
  EXPECT_EQ(ReadFile(name), test::TellProposalHead(net.data.path(), name) +
                                test::kTellProposalBody + test::kTellProposalQuiet);
}

TEST_F(TellTest, ProposalWithAQuietStatusChangesOnlyWhatIsNotSoAlready) {
  StringSink out;
  ASSERT_EQ(TellUpdate(Request('D'), out), 0) << out.data;
  const std::string name = net.data / "vorschlag.upd";
  // Of the three quiet links only QQ0BB - QQ0CC becomes an ML: line, from OK to DF. QQ0CC -
  // QQ0DD-2 is DF already and QQ0AA - QQ0DD-2 with PL is left as it is, so these two remain
  // comments.
  EXPECT_EQ(out.data, "Update-Datei " + name +
                          " geschrieben: 2 neue Stationen (AS:), 3 neue Links (AL:), 1 Stand "
                          "best\x84tigter Links und 1 Status stiller Links (ML:), 2 stille Links "
                          "als Kommentar\n"
                          "Vorschau: hopbuild --check " +
                          name + "\n");
  EXPECT_EQ(ReadFile(name), test::TellProposalHead(net.data.path(), name) +
                                test::kTellProposalBody + test::kTellProposalQuietD);
  // The letter in lower case means what the update run makes of it.
  ASSERT_EQ(TellUpdate(Request('d'), out), 0) << out.data;
  EXPECT_EQ(ReadFile(name), test::TellProposalHead(net.data.path(), name) +
                                test::kTellProposalBody + test::kTellProposalQuietD);
}

// The dry run names what each update line does in the words its comment begins with; the real
// run then changes the lists exactly so, and afterwards nothing heard is missing from them.
TEST_F(TellTest, ProposalDoesWhatItsCommentsSayWhenHopbuildAppliesIt) {
  StringSink out;
  TellRequest request = Request('D');
  request.updatePath = "vorschlag.upd";  // relative to the data directory, where hopbuild runs
  // The working directory belongs to the whole test process, so it is kept here and put back for
  // the tests that follow.
  std::string cwd = std::filesystem::current_path().string();
  ASSERT_EQ(chdir(net.data.path().c_str()), 0);
  // The status is only checked after the return to the old directory, since a failing ASSERT
  // leaves the test at once and would skip the second chdir.
  int status = TellUpdate(request, out);
  ASSERT_EQ(chdir(cwd.c_str()), 0);
  ASSERT_EQ(status, 0) << out.data;

  RunResult check = Hopbuild({"--check", "vorschlag.upd"});
  EXPECT_EQ(check.status, 0) << check.out;
  // The 7 lines with effect are 2 stations, 3 links, 1 Stand and 1 Status. The totals follow from
  // the lists before: 5 + 2 = 7 entries and 6 + 3 = 9 links.
  EXPECT_EQ(check.out,
            "vorschlag.upd:10: neue Station QQ0CC-1 (Eintragsnummer 1)\n"
            "vorschlag.upd:12: neue Station QQ9NEU (Eintragsnummer 1)\n"
            "vorschlag.upd:15: neuer Link QQ0AA - QQ9NEU\n"
            "vorschlag.upd:17: neuer Link QQ0BB - QQ0DD-2\n"
            "vorschlag.upd:19: neuer Link QQ0CC - QQ0CC-1\n"
            "vorschlag.upd:22: \x84ndert den Link QQ0BB - QQ0AA: Stand 2601 -> 2701\n"
            "vorschlag.upd:26: \x84ndert den Link QQ0BB - QQ0CC: Status OK -> DF\n"
            "Update-File vorschlag.upd: 7 Zeilen mit Wirkung, 0 ohne; danach Hopwatch.STN mit 7 "
            "Eintr\x84gen, Hopwatch.LNK mit 9 Links: keine Befunde.\n");
  // Each reported line's comment, the line before it, says the same first.
  std::vector<std::string> lines;
  std::istringstream file(ReadFile(net.data / "vorschlag.upd"));
  for (std::string line; std::getline(file, line);)
    lines.push_back(line.substr(0, line.size() - 1));
  std::istringstream reported(check.out);
  for (std::string line; std::getline(reported, line);) {
    // The closing summary line starts with "Update-File" and names no single update line, so it is
    // passed over.
    if (line.rfind("vorschlag.upd:", 0) != 0) continue;
    // 14 is the length of "vorschlag.upd:", so the search finds the colon after the line number.
    // In "vorschlag.upd:10: neue Station" that colon is at 16, the number is the two characters
    // from 14, and the message starts at 18, past the colon and the blank.
    size_t colon = line.find(':', 14);
    int n = std::stoi(line.substr(14, colon - 14));
    std::string says = line.substr(colon + 2);
    // Keeps n - 2 from going below zero, which would wrap to a huge index when cast to size_t.
    ASSERT_GE(n, 2);
    EXPECT_EQ(lines[static_cast<size_t>(n - 2)].rfind("; " + says, 0), 0u)
        << "line " << n << ": " << says;
  }

  RunResult update = Hopbuild({"vorschlag.upd"});
  ASSERT_EQ(update.status, 0) << update.out;
  EXPECT_EQ(ReadFile(net.data / "Hopwatch.STN"), test::kTellStationsAfter);
  std::vector<std::string> links;
  std::istringstream linkList(ReadFile(net.data / "Hopwatch.LNK"));
  for (std::string line; std::getline(linkList, line);) links.push_back(line);
  // Each line must end in CR LF; getline has removed the LF, and the CR is checked and taken off
  // before the comparison.
  for (std::string& l : links) {
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(l.back(), '\r');
    l.pop_back();
  }
  // Sorting makes the comparison independent of where the new links were put in the list, so
  // kTellLinksAfter has to be kept in sorted order too.
  std::sort(links.begin(), links.end());
  EXPECT_EQ(links, test::kTellLinksAfter);
  ASSERT_EQ(Hopbuild({}).status, 0);

  std::string report = Report();
  // The three links added join the two confirmed before, giving 5; the quiet links stay quiet,
  // because a changed Status does not mean that they were heard.
  EXPECT_NE(report.find("\nZusammenfassung: 5 best\x84tigt, 3 still, 1 nicht beurteilbar, 0 neue "
                        "Links, 0 neue Knoten, 1 anderes Rufzeichen\n"),
            std::string::npos)
      << report;
  EXPECT_EQ(report.find("\nneu-"), std::string::npos) << report;

  // A second proposal has nothing left to do.
  out.data.clear();
  // The Stand and the Status are now as proposed, so even with the same quiet status no change
  // line may appear.
  ASSERT_EQ(TellUpdate(Request('D'), out), 0);
  std::string again = ReadFile(net.data / "vorschlag.upd");
  // The leading newline limits the search to lines that begin with an update keyword; the same
  // letters inside a comment do not count.
  for (const char* kind : {"\nAS:", "\nAL:", "\nML:", "\nDS:", "\nDL:", "\nMS:"})
    EXPECT_EQ(again.find(kind), std::string::npos) << again;
}

}  // namespace
}  // namespace hop
