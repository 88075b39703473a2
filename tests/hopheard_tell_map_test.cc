// hopmap --heard end to end: the map's test network compiled by hopbuild, a heard database made
// here (times relative to the run, since the map's "now" is the clock's), and what the console,
// the GeoJSON, the SVG and the page show of it, written out by hand.
#include <gtest/gtest.h>

#include <ctime>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>

#include "hopheard_tell_fixture.h"
#include "hopmap_fixture.h"
#include "util/e2e.h"

namespace hop::test {
namespace {

using Json = nlohmann::json;

// QQ0AA, QQ0BB, QQ1DD, QQ3FF and the unlisted QQ9NEU send NODES; QQ0CC was only named. Heard:
// QQ0AA-QQ0BB an hour ago (confirmed), QQ0AA-QQ1DD 40 days ago (quiet), QQ1DD-QQ3FF never
// (quiet); new: QQ0BB-QQ3FF (both with a position: drawn), QQ0AA-QQ9NEU (an unlisted node),
// QQ0CC-QQ3FF (QQ0CC has no locator).
class HeardMapTest : public ::testing::Test {
 protected:
  // Each test gets a fixture of its own, so net is built anew and a test may delete or replace
  // files there. A failed build stops here, before a test body runs hopmap on half a network.
  void SetUp() override {
    ASSERT_EQ(net.built.status, 0) << net.built.out;
    // Taken once, before hopmap runs: the rows and the expected stamps are computed from the same
    // number, so they match exactly however long the run takes.
    now = static_cast<int64_t>(std::time(nullptr));
    WriteDb(net.data / "hopheard.db");
  }
  // The path is a parameter so that the same contents can also be put outside the data directory
  // for --db.
  void WriteDb(const std::string& path) const {
    HeardDbWriter w(path);
    // QQ2EE and QQ5HH get no row at all, which leaves their connections unjudged.
    for (const char* call : {"QQ0AA", "QQ0BB", "QQ1DD", "QQ3FF"})
      w.Station({call, std::nullopt, now - 90 * 86400, now - 600, 5, now - 600});
    w.Station({"QQ9NEU", "NEU", now - 86400, now - 600, 5, now - 600});
    // Zero broadcasts and no broadcast time: QQ0CC is known without having sent anything, so
    // silence about QQ0AA-QQ0CC proves nothing and that connection stays unjudged.
    w.Station({"QQ0CC", std::nullopt, now - 86400, now - 3600, 0, std::nullopt});
    w.Link({"QQ0AA", "QQ0BB", now - 86400, now - 3600, 200, "QQ0BB"});
    // 40 days lies outside the default window of 30 and inside one of 50, so the same row counts
    // as quiet or as confirmed depending on --days.
    w.Link({"QQ0AA", "QQ1DD", now - 90 * 86400, now - 40 * 86400, 120, "QQ0AA"});
    w.Link({"QQ0BB", "QQ3FF", now - 86400, now - 7200, 150, "QQ3FF"});
    w.Link({"QQ0AA", "QQ9NEU", now - 86400, now - 7200, 90, "QQ9NEU"});
    w.Link({"QQ0CC", "QQ3FF", now - 86400, now - 7200, 60, "QQ3FF"});
  }
  MapNetworkDir net;
  int64_t now = 0;
};

// The console text is in code page 437 (\x94 is o umlaut, \x84 is a umlaut), while the written
// files are UTF-8. 1 + 2 + 5 gives the network's 8 connections; the 3 new links are counted apart
// from them.
const char kHeardLine[] =
    "Geh\x94rt in den letzten 30 Tagen: 1 best\x84tigt, 2 still, 5 nicht beurteilbar; 3 neue "
    "Links, davon 1 auf der Karte; 1 neuer Knoten ohne Position.\n";

TEST_F(HeardMapTest, GeoJsonCarriesTheHeardStateOfEveryConnection) {
  RunResult r = net.Map({"--heard", "--geojson", "k.json"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, std::string("8 Stationen, davon 5 auf der Karte; 8 Verbindungen.\n") +
                       kHeardLine + "GeoJSON geschrieben: k.json\n");
  Json doc = Json::parse(ReadFile(net.work / "k.json"));
  // Keyed by "from-to", so the comparison does not depend on the order in which the file lists the
  // connections.
  std::map<std::string, std::pair<Json, Json>> state;
  // Takes a bare properties object, because connections without a position are listed as such
  // objects and not as features. Other kinds pass through unrecorded.
  auto note = [&](const Json& p) {
    if (p["kind"] == "connection")
      state[p["from"].get<std::string>() + "-" + p["to"].get<std::string>()] = {p["heard"],
                                                                                p["lastHeard"]};
  };
  std::vector<Json> heardLinks;
  for (const Json& f : doc["features"]) {
    note(f["properties"]);
    if (f["properties"]["kind"] == "heardLink") heardLinks.push_back(f);
  }
  // Connections that cannot be drawn are found here; without this loop the map would lack those to
  // QQ0CC, which has no locator.
  for (const Json& p : doc["properties"]["connectionsWithoutPosition"]) note(p);
  using P = std::pair<Json, Json>;
  // The whole map is compared, so a connection too many or too few fails as well. QQ1DD-QQ3FF is
  // quiet with a null time: both ends broadcast, yet neither was heard to name the other.
  EXPECT_EQ(state, (std::map<std::string, P>{{"QQ0AA-QQ0BB", {"confirmed", now - 3600}},
                                             {"QQ0AA-QQ0CC", {"unjudged", nullptr}},
                                             {"QQ0AA-QQ1DD", {"quiet", now - 40 * 86400}},
                                             {"QQ0BB-QQ2EE", {"unjudged", nullptr}},
                                             {"QQ0CC-QQ5HH", {"unjudged", nullptr}},
                                             {"QQ1DD-QQ2EE", {"unjudged", nullptr}},
                                             {"QQ1DD-QQ3FF", {"quiet", nullptr}},
                                             {"QQ2EE-QQ3FF", {"unjudged", nullptr}}}));
  // Must hold before element 0 is read below.
  ASSERT_EQ(heardLinks.size(), 1u);
  // Positions are longitude first, as GeoJSON has them. Comparing parsed JSON makes spacing and
  // key order irrelevant.
  EXPECT_EQ(heardLinks[0], Json::parse(R"({"type": "Feature",
      "geometry": {"type": "LineString", "coordinates": [[13.375, 52.5208333], [7.0416667, 51.8125]]},
      "properties": {"kind": "heardLink", "from": "QQ0BB", "to": "QQ3FF", "lastHeard": )" +
                                       std::to_string(now - 7200) + R"(, "quality": 150}})"));
  const Json& p = doc["properties"];
  // hopmap takes the start of the window from its own clock, somewhat later than the fixture's
  // now, so it can only be bracketed. If it runs 2 s after SetUp, since is now - 2592000 + 2. The
  // value read is then put into the expected object.
  int64_t since = p["heard"]["since"];
  EXPECT_LE(now - 30 * 86400, since);
  EXPECT_LE(since, static_cast<int64_t>(std::time(nullptr)) - 30 * 86400);
  EXPECT_EQ(p["heard"], Json::parse(R"({"days": 30, "since": )" + std::to_string(since) +
                                    R"(, "confirmed": 1, "quiet": 2, "unjudged": 5,
                                    "newLinks": 3, "newNodes": 1})"));
  // An array compares in order: QQ0AA's link has to come before QQ0CC's.
  EXPECT_EQ(p["heardLinksWithoutPosition"],
            Json::parse(R"([{"kind": "heardLink", "from": "QQ0AA", "to": "QQ9NEU", "lastHeard": )" +
                        std::to_string(now - 7200) +
                        R"(, "quality": 90},
                {"kind": "heardLink", "from": "QQ0CC", "to": "QQ3FF", "lastHeard": )" +
                        std::to_string(now - 7200) + R"(, "quality": 60}])"));
  // QQ0CC has no position either but is a listed station, so it is not a new node.
  EXPECT_EQ(p["heardNodesWithoutPosition"],
            Json::parse(R"([{"call": "QQ9NEU", "alias": "NEU", "lastHeard": )" +
                        std::to_string(now - 600) + R"(, "broadcasts": true}])"));
}

// The coordinates of the connection's line in the SVG, "x1 y1 x2 y2".
std::string LineAt(const std::string& svg, const std::string& cls, const std::string& from,
                   const std::string& to) {
  // The attributes must come in exactly this order. The calls and classes go into the pattern
  // unescaped, which works because they are plain letters and digits.
  std::regex line(
      "<line class=\"" + cls +
      "\" x1=\"([^\"]*)\" y1=\"([^\"]*)\" x2=\"([^\"]*)\" y2=\"([^\"]*)\" data-from=\"" + from +
      "\" data-to=\"" + to + "\"");
  std::smatch m;
  // The text returned for a missing line contains the class, so comparing a band with its
  // connection's line fails even when both are missing: "still QQ0AA-QQ1DD missing" differs from
  // "k2 QQ0AA-QQ1DD missing".
  if (!std::regex_search(svg, m, line)) return cls + " " + from + "-" + to + " missing";
  return m[1].str() + " " + m[2].str() + " " + m[3].str() + " " + m[4].str();
}

TEST_F(HeardMapTest, SvgBandsTheListedLinksAndDashesTheNewOne) {
  RunResult r = net.Map({"--heard", "--svg", "k.svg"});
  ASSERT_EQ(r.status, 0) << r.out;
  std::string svg = ReadFile(net.work / "k.svg");
  // Each band lies under its connection's own line.
  EXPECT_EQ(LineAt(svg, "bestaetigt", "QQ0AA", "QQ0BB"), LineAt(svg, "k0", "QQ0AA", "QQ0BB"));
  EXPECT_EQ(LineAt(svg, "still", "QQ0AA", "QQ1DD"), LineAt(svg, "k2", "QQ0AA", "QQ1DD"));
  EXPECT_EQ(LineAt(svg, "still", "QQ1DD", "QQ3FF"), LineAt(svg, "k0", "QQ1DD", "QQ3FF"));
  // An unjudged connection gets no band of either class. [^>]* keeps the match inside one tag.
  EXPECT_EQ(std::regex_search(svg, std::regex("class=\"(bestaetigt|still)\" [^>]*data-from=\"QQ1DD"
                                              "\" data-to=\"QQ2EE\"")),
            false);
  std::smatch band;
  ASSERT_TRUE(std::regex_search(svg, band, std::regex("<line class=\"bestaetigt\"[^>]*/>")));
  // The class name is plain ASCII, the attribute value has the umlaut in UTF-8. The closing "/>"
  // pins data-heard as the last attribute.
  EXPECT_NE(band.str().find(" data-heard=\"best\xC3\xA4tigt\"/>"), std::string::npos) << band.str();
  // The new link from QQ0BB to QQ3FF, between the stations' own places.
  std::smatch bb, ff;
  ASSERT_TRUE(std::regex_search(
      svg, bb, std::regex("<use href=\"#s1\" x=\"([^\"]*)\" y=\"([^\"]*)\" data-call=\"QQ0BB\"")));
  ASSERT_TRUE(std::regex_search(
      svg, ff, std::regex("<use href=\"#s6\" x=\"([^\"]*)\" y=\"([^\"]*)\" data-call=\"QQ3FF\"")));
  // The coordinates are compared as text, so the line must start and end with the very digits of
  // the two station symbols.
  EXPECT_NE(svg.find("<line class=\"neu\" x1=\"" + bb[1].str() + "\" y1=\"" + bb[2].str() +
                     "\" x2=\"" + ff[1].str() + "\" y2=\"" + ff[2].str() +
                     "\" data-from=\"QQ0BB\" data-to=\"QQ3FF\" data-heard=\"neu\" "
                     "data-quality=\"150\"/>"),
            std::string::npos);
  EXPECT_NE(svg.find(".neu{stroke:#0a6cff;stroke-width:2.5;stroke-dasharray:8 5}"),
            std::string::npos);
  EXPECT_NE(svg.find(">Geh\xC3\xB6rt in den letzten 30 Tagen (hopheard)</text>"),
            std::string::npos);
  // The legend counts all 3 new links, though one is drawn; the other two are named in the note
  // checked next.
  for (const char* mark : {">best\xC3\xA4tigt: 1</text>", ">still: 2</text>",
                           ">neu, nicht in der Linkliste: 3</text>"})
    EXPECT_NE(svg.find(mark), std::string::npos) << mark;
  EXPECT_NE(svg.find(" xml:space=\"preserve\">Neu geh\xC3\xB6rt, nicht auf der Karte: Knoten "
                     "QQ9NEU; Links QQ0AA/QQ9NEU, QQ0CC/QQ3FF</text>"),
            std::string::npos);

  // Without --heard the map is as before: nothing of it.
  ASSERT_EQ(net.Map({"--svg", "ohne.svg"}).status, 0);
  // The heard database still lies in the data directory, so this shows that the option brings in
  // the heard layer, not the presence of the file.
  std::string plain = ReadFile(net.work / "ohne.svg");
  EXPECT_EQ(plain.find("gehoert"), std::string::npos);
  EXPECT_EQ(plain.find("Geh\xC3\xB6rt"), std::string::npos);
}

TEST_F(HeardMapTest, PageNamesWhatHasNoPosition) {
  RunResult r = net.Map({"--heard", "--html", "k.html"});
  ASSERT_EQ(r.status, 0) << r.out;
  std::string page = ReadFile(net.work / "k.html");
  // One string for the whole section, so order and line breaks count too. QQ0BB-QQ3FF is absent
  // because it is on the map.
  EXPECT_NE(page.find("<section id=\"gehoert\">\n"
                      "<h2>Geh\xC3\xB6rt in den letzten 30 Tagen</h2>\n"
                      "<p>1 best\xC3\xA4tigt, 2 still, 5 nicht beurteilbar; 3 neue Links, 1 neuer "
                      "Knoten</p>\n"
                      "<p>Neu geh\xC3\xB6rt, ohne Position nicht auf der Karte:</p>\n"
                      "<ul>\n"
                      "<li data-call=\"QQ9NEU\">Knoten QQ9NEU (Alias NEU)</li>\n"
                      "<li data-from=\"QQ0AA\" data-to=\"QQ9NEU\">Link <span class=\"nb\">QQ0AA "
                      "\xE2\x80\x93 QQ9NEU</span></li>\n"
                      "<li data-from=\"QQ0CC\" data-to=\"QQ3FF\">Link <span class=\"nb\">QQ0CC "
                      "\xE2\x80\x93 QQ3FF</span></li>\n"
                      "</ul>\n"
                      "</section>\n"),
            std::string::npos);
  for (const char* legend :
       {"<line class=\"bestaetigt\" x1=\"1\" y1=\"7\" x2=\"35\" "
        "y2=\"7\"/></svg>geh\xC3\xB6rt, best\xC3\xA4tigt</div>",
        "<line class=\"still\" x1=\"1\" y1=\"7\" x2=\"35\" y2=\"7\"/></svg>still "
        "geworden</div>",
        "<line class=\"neu\" x1=\"1\" y1=\"7\" x2=\"35\" y2=\"7\"/></svg>neu "
        "geh\xC3\xB6rt</div>"})
    EXPECT_NE(page.find(legend), std::string::npos) << legend;
}

TEST_F(HeardMapTest, PrefixAndRegionChooseWhatIsHeardToo) {
  RunResult prefixed = net.Map({"--heard", "--prefix", "QQ0", "--geojson", "k.json"});
  ASSERT_EQ(prefixed.status, 0) << prefixed.out;
  // QQ0 keeps QQ0AA, QQ0BB and QQ0CC, hence two connections: one confirmed, one unjudged. Each new
  // link has an end outside the prefix, so none is left.
  EXPECT_NE(prefixed.out.find("\nGeh\x94rt in den letzten 30 Tagen: 1 best\x84tigt, 0 still, 1 "
                              "nicht beurteilbar; 0 neue Links, davon 0 auf der Karte; 0 neue "
                              "Knoten ohne Position.\n"),
            std::string::npos)
      << prefixed.out;
  // The prefix QQ keeps every station here, so what changes is the window: the link heard 40 days
  // ago moves from quiet to confirmed, and QQ1DD-QQ3FF, never heard, stays quiet.
  RunResult nines = net.Map({"--heard", "--prefix", "QQ", "--days", "50", "--svg", "k.svg"});
  ASSERT_EQ(nines.status, 0) << nines.out;
  EXPECT_NE(nines.out.find("\nGeh\x94rt in den letzten 50 Tagen: 2 best\x84tigt, 1 still, 5 "
                           "nicht beurteilbar; 3 neue Links, davon 1 auf der Karte; 1 neuer "
                           "Knoten ohne Position.\n"),
            std::string::npos)
      << nines.out;
  // A region holds no node without a position, nor a link to one.
  RunResult region = net.Map({"--heard", "--region", "47,5,55,15", "--svg", "k.svg"});
  ASSERT_EQ(region.status, 0) << region.out;
  // QQ0BB and QQ3FF both lie within latitude 47 to 55 and longitude 5 to 15, so their new link
  // remains.
  EXPECT_NE(region.out.find("; 1 neuer Link, davon 1 auf der Karte; 0 neue Knoten ohne "
                            "Position.\n"),
            std::string::npos)
      << region.out;
}

TEST_F(HeardMapTest, DatabaseElsewhereMissingOrAsAnOutput) {
  TempDir elsewhere;
  WriteDb(elsewhere / "anders.db");
  // With the default database gone, the figures of the --db run below can come from nowhere but
  // the other file.
  std::remove((net.data / "hopheard.db").c_str());
  RunResult missing = net.Map({"--heard", "--svg", "k.svg"});
  EXPECT_EQ(missing.status, 4);
  EXPECT_EQ(missing.out, "hopmap: Datenbank " + net.data.path() +
                             "/hopheard.db fehlt: hopheard --agw, --kiss oder --kiss-file legt "
                             "sie an\n");
  // The failed run leaves no output behind.
  EXPECT_FALSE(FileExists(net.work / "k.svg"));

  RunResult other = net.Map({"--heard", "--db", elsewhere / "anders.db", "--svg", "k.svg"});
  EXPECT_EQ(other.status, 0) << other.out;
  EXPECT_NE(other.out.find(kHeardLine), std::string::npos) << other.out;

  std::string db = ReadFile(elsewhere / "anders.db");
  // The output is the database given with --db, then the default one without --heard, then the
  // default one in capitals. The default file was removed above, so its name is refused even when
  // nothing is there to overwrite.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--heard", "--db", elsewhere / "anders.db", "--html",
                                 elsewhere / "anders.db"},
        {"--svg", net.data / "hopheard.db"},
        {"--geojson", net.data / "HOPHEARD.DB"}}) {
    RunResult refused = net.Map(args);
    EXPECT_EQ(refused.status, 3) << refused.out;
    // args.back() is the output name as typed. The literal is split after \x81 because the b and e
    // that follow would be read as further hex digits.
    EXPECT_EQ(refused.out, "hopmap: " + args.back() +
                               " geh\x94rt zu den Daten und wird nicht \x81"
                               "berschrieben.\n");
  }
  EXPECT_EQ(ReadFile(elsewhere / "anders.db"), db);
}

TEST(HeardMapCommandLine, MistakesAreNamed) {
  // 0 and 3651 are the values just outside the allowed range; "7x" shows that a number with a tail
  // is not cut to 7.
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--heard", "--heard"}, "--heard ist doppelt angegeben."},
      {{"--db", "x.db"}, "--db gilt nur mit --heard."},
      {{"--days", "7"}, "--days gilt nur mit --heard."},
      {{"--heard", "--db"}, "--db braucht einen Dateinamen."},
      {{"--heard", "--db="}, "--db braucht einen Dateinamen."},
      {{"--heard", "--days"}, "--days braucht eine Zahl von 1 bis 3650."},
      {{"--heard", "--days", "0"}, "--days braucht eine Zahl von 1 bis 3650."},
      {{"--heard", "--days=3651"}, "--days braucht eine Zahl von 1 bis 3650."},
      {{"--heard", "--days", "-5"}, "--days braucht eine Zahl von 1 bis 3650."},
      {{"--heard", "--days", "7x"}, "--days braucht eine Zahl von 1 bis 3650."},
      {{"--heard", "--days", "7", "--days", "8"}, "--days ist doppelt angegeben."},
  };
  // An empty directory is enough: these mistakes are reported without any network data.
  TempDir empty;
  for (const Case& c : cases) {
    // Qualified because testing::Test has a member named Run, which an unqualified call in a test
    // body would find first.
    RunResult r = test::Run(Binary("hopmap"), c.args, empty.path());
    EXPECT_EQ(r.status, 3) << c.message;
    EXPECT_EQ(r.out, "hopmap: " + c.message + "\nHilfe: hopmap --help\n");
  }
}

}  // namespace
}  // namespace hop::test
