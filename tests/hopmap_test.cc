// hopmap end to end: hand-written lists compiled by hopbuild, then the map's files parsed back
// and its console output and exit statuses compared with what is written out here.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "hopmap_fixture.h"
#include "util/e2e.h"

#if defined(__has_feature)
// __has_feature is Clang's own test, and other compilers cannot even parse a call to it. Wrapping
// it in a macro lets the #if around the time limit in AllOutputsWithWeakPointsAtTheViewersCapacity
// be written once; GCC reports the same sanitizer through __SANITIZE_ADDRESS__, which that #if
// asks for too.
#define HOP_HAS_FEATURE(x) __has_feature(x)
#else
// Without a 0 here the #if that uses the macro would not parse on a compiler lacking
// __has_feature.
#define HOP_HAS_FEATURE(x) 0
#endif

namespace hop::test {
namespace {

using Json = nlohmann::json;

// Ends each message in MistakesAreNamed. The refusal to overwrite a data file also exits with 3
// but comes without this hint.
const char kUsageHint[] = "Hilfe: hopmap --help\n";

// Names, sizes and modification times of a folder's files.
std::map<std::string, std::string> Listing(const std::string& dir) {
  // Keyed by name, so two listings compare equal whatever order readdir delivers the entries in.
  std::map<std::string, std::string> result;
  DIR* d = opendir(dir.c_str());
  // A folder that cannot be opened gives the same empty map as one without files.
  if (d == nullptr) return result;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    stat((dir + "/" + name).c_str(), &st);
    // The nanoseconds count here: a file rewritten with the same size within the same second would
    // otherwise look untouched.
    result[name] = std::to_string(st.st_size) + "@" + std::to_string(st.st_mtim.tv_sec) + "." +
                   std::to_string(st.st_mtim.tv_nsec);
  }
  closedir(d);
  return result;
}

// Finds one feature of a parsed GeoJSON document, or nullptr. The pointer leads into doc, so doc
// must outlive it and stay unchanged. A connection is found only under the order of its ends in
// the link list: QQ0AA to QQ0BB matches, QQ0BB to QQ0AA does not.
const Json* Feature(const Json& doc, const std::string& kind, const std::string& from,
                    const std::string& to = "") {
  for (const Json& f : doc["features"]) {
    const Json& p = f["properties"];
    // The kind is compared first because the two kinds have different properties. On a const Json,
    // operator[] requires the key to exist, and a connection has no "call".
    if (p["kind"] != kind) continue;
    if (kind == "station" && p["call"] == from) return &f;
    if (kind == "connection" && p["from"] == from && p["to"] == to) return &f;
  }
  return nullptr;
}

// Gives every TEST_F its own freshly built copy of the default network, so a test may change or
// damage its folders without touching another. Tests that need other lists use plain TEST and
// build their own MapNetworkDir.
class HopmapTest : public ::testing::Test {
 protected:
  // hopbuild has already run in the constructor of net. Its status is asserted here because a
  // fatal assertion cannot be used in a constructor, while one that fails in SetUp keeps the test
  // body from running on a network that was not built.
  void SetUp() override { ASSERT_EQ(net.built.status, 0) << net.built.out; }
  MapNetworkDir net;
};

// Compares whole property objects instead of single fields, so an added, missing or renamed
// property fails as well. The order of keys in an object does not matter to the comparison, the
// order of array elements does.
TEST_F(HopmapTest, GeoJsonHoldsEveryStationAndConnection) {
  RunResult r = net.Map({"--geojson", "netz.json"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "8 Stationen, davon 5 auf der Karte; 8 Verbindungen.\n"
            "GeoJSON geschrieben: netz.json\n");
  Json doc = Json::parse(ReadFile(net.work / "netz.json"));
  EXPECT_EQ(doc["type"], "FeatureCollection");
  // Three of the eight stations have no usable position, and the two connections that touch QQ0CC
  // or QQ5HH have no line to draw: 5 + 6 = 11.
  ASSERT_EQ(doc["features"].size(), 11u);  // 5 stations with a position, 6 connections
  // QQ4GG is in this list although its locator field is filled: XX99ZZ is malformed and counts
  // like an empty one.
  EXPECT_EQ(doc["properties"]["stationsWithoutLocator"],
            Json::parse(R"(["QQ0CC", "QQ4GG", "QQ5HH"])"));
  // Connections lacking a position at one end or both are kept here in full, so that no entry of
  // the link list is lost. Their length is null, yet the bridge flag is set, since weak points
  // follow from the links and not from the positions.
  EXPECT_EQ(doc["properties"]["connectionsWithoutPosition"],
            Json::parse(R"([{"kind": "connection", "from": "QQ0AA", "to": "QQ0CC",
              "status": "per Draht", "baud": 1200, "weight": 1, "date": "03/94",
              "lengthKm": null, "bridge": true},
             {"kind": "connection", "from": "QQ0CC", "to": "QQ5HH", "status": "in Betrieb",
              "baud": 9600, "weight": 6, "date": "09/94", "lengthKm": null, "bridge": true}])"));
  // QQ0AA and QQ0CC without a locator hold QQ0CC and QQ5HH to the rest; QQ4GG stands alone.
  EXPECT_EQ(doc["properties"]["components"], Json::parse(R"([
    {"component": 1, "stations": 7,
     "calls": ["QQ0AA", "QQ0BB", "QQ0CC", "QQ1DD", "QQ2EE", "QQ3FF", "QQ5HH"],
     "critical": ["QQ0AA", "QQ0CC"]},
    {"component": 2, "stations": 1, "calls": ["QQ4GG"], "critical": []}])"));

  // Feature returns a pointer into doc. The ASSERT_NE after each lookup stops the test before a
  // null pointer would be followed.
  const Json* aa = Feature(doc, "station", "QQ0AA");
  ASSERT_NE(aa, nullptr);
  EXPECT_EQ((*aa)["geometry"]["type"], "Point");
  // GeoJSON puts longitude before latitude. JN48QM worked out: J gives 0 degrees, 4 adds 8, Q adds
  // 16/12 and half a subsquare adds 1/24, together 9.375 east; N gives 40, 8 adds 8, M adds 12/24
  // and half a subsquare 1/48, together 48.5208333 north.
  EXPECT_NEAR((*aa)["geometry"]["coordinates"][0].get<double>(), 9.375, 1e-9);
  EXPECT_NEAR((*aa)["geometry"]["coordinates"][1].get<double>(), 48.5208333, 1e-9);
  // The two list lines of QQ0AA become one feature: entries, frequencies and sysops are gathered
  // from both. The byte 81h of the list is u umlaut in code page 437 and has to arrive as the
  // Unicode character, written here as a JSON escape.
  EXPECT_EQ((*aa)["properties"], Json::parse(R"({
    "kind": "station", "call": "QQ0AA", "entries": [1, 2], "status": "in Betrieb",
    "type": "Digipeater", "software": "Flexnet", "hardware": "RMNC", "date": "10/93",
    "locator": "JN48QM", "qth": "M\u00fcnchen", "infos": "Einstieg 438.300",
    "userFrequencies": [{"qrg": "438.300", "baud": 1200}, {"qrg": "144.850", "baud": 9600}],
    "sysops": ["QQ1XY", "QQ2ZZZ"], "critical": true, "component": 1})"))
      << (*aa)["properties"].dump(1);

  const Json* ee = Feature(doc, "station", "QQ2EE");
  ASSERT_NE(ee, nullptr);
  EXPECT_NEAR((*ee)["geometry"]["coordinates"][0].get<double>(), 8.625, 1e-9);
  EXPECT_NEAR((*ee)["geometry"]["coordinates"][1].get<double>(), 50.1041667, 1e-9);
  // The counterpart with gaps: the code XX in the software and hardware fields reads "unbekannt",
  // the empty Infos field becomes null and not an empty string, and 9701 turns into 01/97.
  EXPECT_EQ((*ee)["properties"], Json::parse(R"({
    "kind": "station", "call": "QQ2EE", "entries": [1], "status": "geplant",
    "type": "Wetter-Stn", "software": "unbekannt", "hardware": "unbekannt", "date": "01/97",
    "locator": "JO40HC", "qth": "Feld", "infos": null,
    "userFrequencies": [{"qrg": "430.250", "baud": 1200}], "sysops": ["QQ5AB"],
    "critical": false, "component": 1})"))
      << (*ee)["properties"].dump(1);

  // This link lies on the ring QQ0AA, QQ0BB, QQ2EE, QQ1DD, so losing it separates nobody and
  // bridge is false.
  const Json* ab = Feature(doc, "connection", "QQ0AA", "QQ0BB");
  ASSERT_NE(ab, nullptr);
  EXPECT_EQ((*ab)["geometry"]["type"], "LineString");
  const Json& c = (*ab)["geometry"]["coordinates"];
  ASSERT_EQ(c.size(), 2u);
  EXPECT_NEAR(c[0][0].get<double>(), 9.375, 1e-9);
  EXPECT_NEAR(c[0][1].get<double>(), 48.5208333, 1e-9);
  EXPECT_NEAR(c[1][0].get<double>(), 13.375, 1e-9);
  EXPECT_NEAR(c[1][1].get<double>(), 52.5208333, 1e-9);
  // The length is compared exactly, so it has to be written with one decimal; more digits would
  // make the objects differ.
  EXPECT_EQ((*ab)["properties"], Json::parse(R"({"kind": "connection", "from": "QQ0AA",
    "to": "QQ0BB", "status": "in Betrieb", "baud": 9600, "weight": 6, "date": "02/94",
    "lengthKm": 526.8, "bridge": false})"));
  const Json* de = Feature(doc, "connection", "QQ1DD", "QQ2EE");
  ASSERT_NE(de, nullptr);
  EXPECT_EQ((*de)["properties"], Json::parse(R"({"kind": "connection", "from": "QQ1DD",
    "to": "QQ2EE", "status": "instabil", "baud": 19200, "weight": 8, "date": "06/94",
    "lengthKm": 308.2, "bridge": false})"));
}

// Reads the drawing back through its data- attributes and compares complete maps, so a symbol or
// line too many fails like a missing one. QQ0CC, QQ4GG and QQ5HH must not appear, having no
// position.
TEST_F(HopmapTest, SvgDrawsStationsByTypeAndLinksByState) {
  RunResult r = net.Map({"--svg", "netz.svg"});
  ASSERT_EQ(r.status, 0) << r.out;
  std::string svg = ReadFile(net.work / "netz.svg");
  std::map<std::string, std::string> symbols;
  // The delimiter re is needed because the pattern itself contains a closing parenthesis followed
  // by a quote, which would end a plain raw string. Requiring data-call restricts the matches to
  // symbols that stand for a station.
  std::regex use(R"re(<use href="#s(\d)"[^>]*data-call="([^"]*)")re");
  for (std::sregex_iterator i(svg.begin(), svg.end(), use), end; i != end; ++i)
    symbols[(*i)[2]] = (*i)[1];
  // The digit follows the station type of the list: DI is 0, MB 1, GW 3, WX 5 and TI 6.
  EXPECT_EQ(symbols,
            (std::map<std::string, std::string>{
                {"QQ0AA", "0"}, {"QQ0BB", "1"}, {"QQ1DD", "3"}, {"QQ2EE", "5"}, {"QQ3FF", "6"}}));
  std::map<std::string, std::string> links;
  std::regex line(R"re(<line class="k(\d)"[^>]*data-from="([^"]*)" data-to="([^"]*)")re");
  for (std::sregex_iterator i(svg.begin(), svg.end(), line), end; i != end; ++i)
    links[(*i)[2].str() + "-" + (*i)[3].str()] = (*i)[1];
  // The digit follows the state of the link: OK is 0, PL 1, TE 2, DF 3 and IS 5. WI does not turn
  // up because its link leads to QQ0CC, which is not drawn.
  EXPECT_EQ(links, (std::map<std::string, std::string>{{"QQ0AA-QQ0BB", "0"},
                                                       {"QQ0AA-QQ1DD", "2"},
                                                       {"QQ0BB-QQ2EE", "1"},
                                                       {"QQ1DD-QQ2EE", "5"},
                                                       {"QQ1DD-QQ3FF", "0"},
                                                       {"QQ2EE-QQ3FF", "3"}}));
  // One search string for all the attributes, so it fixes their order as well as their values.
  EXPECT_NE(svg.find("data-from=\"QQ0AA\" data-to=\"QQ0BB\" data-status=\"in Betrieb\" "
                     "data-baud=\"9600\" data-weight=\"6\" data-date=\"02/94\" data-km=\"526.8\""),
            std::string::npos);
  EXPECT_NE(svg.find("class=\"faint\" data-call=\"QQ2EE\""), std::string::npos);  // planned
  // Every station here finds room for its call.
  for (const char* call : {"QQ0AA", "QQ0BB", "QQ1DD", "QQ2EE", "QQ3FF"})
    EXPECT_NE(svg.find(std::string("\">") + call + "</text>"), std::string::npos) << call;
  // No --route was given, so no line of a route may be drawn. The search includes x1 to hit a line
  // with coordinates and not some other mention of the class.
  EXPECT_EQ(svg.find("class=\"route\" x1"), std::string::npos);
}

// Writes both lists (stamped long ago, so that the fast-load file is newer) and builds them.
bool BuildLists(const TempDir& data, const std::string& stations, const std::string& links) {
  WriteFile(data / "Hopwatch.STN", stations);
  WriteFile(data / "Hopwatch.LNK", links);
  // The lists must be strictly older than Hopwatch.FST: RefusedFastLoadFileGivesTheViewersMessage
  // shows that equal times already count as out of date. With present-day times, lists and result
  // might fall on the same tick.
  SetMtime(data / "Hopwatch.STN", 1000000);
  SetMtime(data / "Hopwatch.LNK", 1000000);
  // hopbuild gets no arguments and works in its current directory, hence data.path() as the
  // working folder.
  return test::Run(Binary("hopbuild"), {}, data.path()).status == 0;
}

// Returns what stands after the first occurrence of from, up to the next occurrence of to: with
// "<" and ">", "a<b>c" gives "b". If to does not follow, the rest of the text is returned, because
// substr shortens a count that is too large.
std::string Between(const std::string& text, const std::string& from, const std::string& to) {
  size_t b = text.find(from);
  // A readable marker instead of an empty string, so a failed comparison shows what was sought. It
  // is no valid JSON either, so parsing it fails the test too.
  if (b == std::string::npos) return "<" + from + " missing>";
  b += from.size();
  return text.substr(b, text.find(to, b) - b);
}

// Continues one character after each hit, so overlapping occurrences count separately: "aa" is
// found twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// The hops of the drawn route as "FROM-TO", in the order of their lines in the SVG. The vector
// keeps order, direction and repetitions, so a hop drawn backwards or twice is noticed. Lines
// without data-from are passed over.
std::vector<std::string> RouteHops(const std::string& svg) {
  std::vector<std::string> hops;
  std::regex hop(R"re(<line class="route"[^>]*data-from="([^"]*)" data-to="([^"]*)")re");
  for (std::sregex_iterator i(svg.begin(), svg.end(), hop), end; i != end; ++i)
    hops.push_back((*i)[1].str() + "-" + (*i)[2].str());
  return hops;
}

// Runs the same network through different ways of avoiding a station or link and compares four
// places that must agree: the drawn hops, the report in the page, the caption of the SVG and the
// console line.
TEST_F(HopmapTest, RouteIsDrawnAndItsReportIsTheCaption) {
  // Without QQ1DD, or the link to it, the sole other way from QQ0AA to QQ3FF leads over QQ0BB and
  // QQ2EE, whose links are planned (PL) and defective (DF). The expected answer is therefore that
  // no connect is possible. The link QQ0AA to QQ1DD is in state TE and is used all the same.
  struct Case {
    std::string what;
    // The words after START and ZIEL are to be avoided. NIEMAND is in no list and is dropped
    // without a message: the report names just QQ1DD.
    std::vector<std::string> args;
    std::string notVia;  // content of hopwatch.n_v, or none
    std::vector<std::string> hops;
    // As it stands in the HTML, with the angle brackets around a baud rate and the quotes around
    // an unknown call escaped.
    std::string report;  // UTF-8
    // The console speaks code page 437, where 94h is the o umlaut that the page carries as UTF-8.
    std::string console;
  } cases[] = {
      {"found",
       {"--route", "QQ0AA", "qq3ff"},
       "",
       {"QQ0AA-QQ1DD", "QQ1DD-QQ3FF"},
       "Route von QQ0AA nach QQ3FF\n\n\nQQ0AA (4800) QQ1DD &lt;1200&gt; QQ3FF\n\n"
       "Qualit\u00e4t: 83% - Linkl\u00e4nge 694 km - Entfernung 402 km - Richtung 336\u00b0\n",
       "Route: 3 Stationen\n"},
      {"avoided on the command line",
       {"--route", "QQ0AA", "QQ3FF", "QQ1DD", "NIEMAND"},
       "",
       {},
       "Route von QQ0AA nach QQ3FF\nnicht via QQ1DD; \n\nKein Connect m\u00f6glich\n",
       "Route: Kein Connect m\x94glich\n"},
      {"a link typed with blanks around its slash is ignored, as by hopwatch",
       {"--route", "QQ0AA", "QQ3FF", "QQ1DD", "/", "QQ2EE"},
       "",
       {"QQ0AA-QQ1DD", "QQ1DD-QQ3FF"},
       "Route von QQ0AA nach QQ3FF\n\n\nQQ0AA (4800) QQ1DD &lt;1200&gt; QQ3FF\n\n"
       "Qualit\u00e4t: 83% - Linkl\u00e4nge 694 km - Entfernung 402 km - Richtung 336\u00b0\n",
       "Route: 3 Stationen\n"},
      {"avoided by the not-via file",
       {"--route", "QQ0AA", "QQ3FF"},
       "QQ0AA/QQ1DD\r\n",
       {},
       "Route von QQ0AA nach QQ3FF\nnicht via QQ0AA - QQ1DD; \n\nKein Connect m\u00f6glich\n",
       "Route: Kein Connect m\x94glich\n"},
      {"unknown start",
       {"--route", "qq9xx", "QQ3FF"},
       "",
       {},
       "Call &quot;qq9xx&quot; nicht gefunden - Kein Connect m\u00f6glich\n",
       "Route: Kein Connect m\x94glich\n"},
  };
  // The cases share one data directory and one working folder, so each has to clear what the one
  // before left behind.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string notVia = net.data / "hopwatch.n_v";
    // Takes away the not-via file of an earlier case; otherwise its entry would block the link
    // here too. That the file may not exist does not matter.
    std::remove(notVia.c_str());
    if (!c.notVia.empty()) WriteFile(notVia, c.notVia);
    std::vector<std::string> args = c.args;
    // The outputs go in front so that c.args stays in one piece, with the words to be avoided
    // directly behind START and ZIEL.
    args.insert(args.begin(), {"--svg", "r.svg", "--html", "r.html"});
    RunResult r = net.Map(args);
    ASSERT_EQ(r.status, 0) << r.out;
    // The lines follow the program's own order, page before SVG, although --svg comes first on the
    // command line.
    EXPECT_EQ(r.out, "8 Stationen, davon 5 auf der Karte; 8 Verbindungen.\n" + c.console +
                         "Web-Seite geschrieben: r.html\nSVG-Karte geschrieben: r.svg\n");
    std::string svg = ReadFile(net.work / "r.svg");
    EXPECT_EQ(RouteHops(svg), c.hops);
    std::string page = ReadFile(net.work / "r.html");
    // The report's text, its pieces around a link symbol each in an unbreakable span.
    std::string shown = Between(page, "<pre id=\"route\">", "</pre>");
    // With the spans removed the text must equal the report exactly, so the markup may add no
    // blank and no line break of its own.
    EXPECT_EQ(std::regex_replace(shown, std::regex("</?span[^>]*>"), ""), c.report);
    // Both cases with hops expect the same route, so one literal serves for both.
    if (!c.hops.empty()) {
      EXPECT_NE(shown.find("<span class=\"nb\">QQ0AA</span> <span class=\"nb\">(4800)</span> "
                           "<span class=\"nb\">QQ1DD</span> <span class=\"nb\">&lt;1200&gt;"
                           "</span> <span class=\"nb\">QQ3FF</span>\n"),
                std::string::npos)
          << shown;
    }
    // The caption carries the report's first line.
    std::string first = c.report.substr(0, c.report.find('\n'));
    // The caption uses the same escaping as the page: for the unknown start the first line holds
    // &quot; in both.
    EXPECT_NE(svg.find("xml:space=\"preserve\">" + first + "</text>"), std::string::npos);
    // r.svg and r.html are overwritten by each case, so the number stays at two.
    EXPECT_EQ(Listing(net.work.path()).size(), 2u);  // no connect script
  }
}

// Called without arguments, hopmap writes the page under its default name. The test then looks for
// anything that would make a browser load a further file.
TEST_F(HopmapTest, PageIsSelfContainedAndCarriesEveryReport) {
  RunResult r = net.Map({});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out,
            "8 Stationen, davon 5 auf der Karte; 8 Verbindungen.\n"
            "Web-Seite geschrieben: hopwatch-karte.html\n");
  std::string page = ReadFile(net.work / "hopwatch-karte.html");
  for (const char* external : {"src=", "<link", "@import", "url(", "http://", "https://"}) {
    std::string rest = page;
    // The SVG namespace is a name, not an address the page loads.
    const std::string ns = "http://www.w3.org/2000/svg";
    for (size_t p; (p = rest.find(ns)) != std::string::npos;) rest.erase(p, ns.size());
    EXPECT_EQ(rest.find(external), std::string::npos) << external;
  }
  // The reports are JSON inside a script element. Both a browser and Between end it at the first
  // "</script>", so a report must not contain that text unescaped.
  Json reports =
      Json::parse(Between(page, "<script type=\"application/json\" id=\"berichte\">", "</script>"));
  // Eight and not five: the stations without a position have a report as well.
  EXPECT_EQ(reports.size(), 8u);
  EXPECT_EQ(reports["QQ0BB"].get<std::string>(), kMapReportQQ0BB);
}

// Whatever a call holds, the drawing, the reports and the search use one key for it: the call
// as drawn (control codes as "?"), a sharp s kept as it is.
TEST(HopmapOddCalls, DrawingAndReportsShareOneKey) {
  // Other lists than the fixture's, hence plain TEST and an own check of the build.
  MapNetworkDir net(kOddCallStations, kOddCallLinks);
  ASSERT_EQ(net.built.status, 0) << net.built.out;
  RunResult r = net.Map({"--html", "k.html"});
  ASSERT_EQ(r.status, 0) << r.out;
  std::string page = ReadFile(net.work / "k.html");
  std::set<std::string> drawn;
  std::regex use("<use [^>]*data-call=\"([^\"]*)\"");
  for (std::sregex_iterator i(page.begin(), page.end(), use), end; i != end; ++i)
    drawn.insert((*i)[1]);
  // The literal is split because a hex escape takes all hex digits that follow: written together,
  // the 1 would become part of the escape.
  const std::string sharp =
      "QQ\xC3\x9F"
      "1";
  // The two control codes become one question mark each, and the sharp s must arrive as its two
  // UTF-8 bytes.
  EXPECT_EQ(drawn, (std::set<std::string>{"QQ0AA", "QQ??X", sharp}));
  Json reports =
      Json::parse(Between(page, "<script type=\"application/json\" id=\"berichte\">", "</script>"));
  std::set<std::string> keys;
  for (const auto& [key, report] : reports.items()) keys.insert(key);
  // The sets can be equal because all three stations have a valid locator; in the default network
  // there are more reports than symbols.
  EXPECT_EQ(keys, drawn);
  // value() with a default returns an empty string for a missing key, so the expectation fails and
  // prints all reports instead of adding a null entry or throwing.
  EXPECT_TRUE(reports.value("QQ??X", "").starts_with("Informationen zu QQ")) << reports.dump();
  EXPECT_TRUE(reports.value(sharp, "").starts_with("Informationen zu " + sharp)) << reports.dump();
}

// Enough stations for the reports to be shared out to several workers: each report must still
// be its own station's, with the QTH and Infos of the station's first line.
TEST(HopmapLargeNetwork, EveryReportIsItsOwnStations) {
  std::string stations, links;
  for (int n = 1; n <= 400; ++n) {
    char line[160];
    // The number appears in call, QTH and Infos, so a report that ended up under another station's
    // key shows at once. The call is seven characters and two blanks, filling the nine columns of
    // the field.
    std::snprintf(line, sizeof line,
                  "QQ%05d  ,1,OK,9310,DI,FN,RM,  438.300,  1200,QQ1XY ,JN48QM,Ort %d,Info %d\r\n",
                  n, n, n);
    stations += line;
    // A second line for one station in the middle, with a different QTH, Infos and sysop. Its
    // texts must not replace those of the first line, while its sysop has to be added; both are
    // checked below.
    if (n == 150)
      stations += "QQ00150  ,2,OK,9310,DI,FN,RM,  144.800,  9600,QQ2XY ,JN48QM,Anders,X\r\n";
    // Links every station to the one before it, 399 links in a single chain.
    if (n > 1) {
      std::snprintf(line, sizeof line, "QQ%05d  ,QQ%05d  ,OK,9310,9600\r\n", n - 1, n);
      links += line;
    }
  }
  TempDir data;
  ASSERT_TRUE(BuildLists(data, stations, links));
  // Without DIGIDATA the data is found in the current directory, so lists and page share one
  // folder here.
  RunResult r = test::Run(Binary("hopmap"), {"--html", "k.html"}, data.path());
  ASSERT_EQ(r.status, 0) << r.out;
  std::string page = ReadFile(data / "k.html");
  Json reports =
      Json::parse(Between(page, "<script type=\"application/json\" id=\"berichte\">", "</script>"));
  // 400 and not 401: the second line of QQ00150 makes no report of its own.
  ASSERT_EQ(reports.size(), 400u);
  for (int n = 1; n <= 400; ++n) {
    char call[16], head[80], texts[80];
    std::snprintf(call, sizeof call, "QQ%05d", n);
    std::snprintf(head, sizeof head, "Informationen zu %s  (in Betrieb)  Stand: 10/93\n", call);
    std::snprintf(texts, sizeof texts, "\nQTH: Ort %d ,  Infos: Info %d\n", n, n);
    std::string report = reports[call].get<std::string>();
    // rfind with position 0 looks at the very start and nowhere else, so a result of 0 means that
    // the report begins with head.
    EXPECT_EQ(report.rfind(head, 0), 0u) << report;
    EXPECT_NE(report.find(texts), std::string::npos) << report;
  }
  EXPECT_NE(reports["QQ00150"].get<std::string>().find("SysOp: QQ1XY , QQ2XY ,  Locator"),
            std::string::npos);
}

// A network at the viewer's capacity, 2500 stations and 3500 connections, whose weak points are
// known by its making: 500 rings of five stations (stations 5i+1 .. 5i+5 of ring i, each ring
// with a chord, the first ring with two) in a row, the first station of each ring linked to
// the first of the next. Those 499 links are the bridges, the 500 first stations the critical
// ones. All outputs with the weak points, in well under a second.
TEST(HopmapLargeNetwork, AllOutputsWithWeakPointsAtTheViewersCapacity) {
  constexpr int kRings = 500;
  // The call of station k (0 to 4) of a ring, numbered through from 1: ring 2, k = 3 gives 5 * 2 +
  // 3 + 1 = 14, so QQ00014. The leading zeros make alphabetical and numerical order the same.
  auto call = [](int ring, int k) {
    char c[16];
    std::snprintf(c, sizeof c, "QQ%05d", 5 * ring + k + 1);
    return std::string(c);
  };
  // Turns degrees into a six-character locator. For 5.01 east, 46.01 north: x = 185.01 and y =
  // 136.01; the fields are 9 and 13 (JN), the squares 5.01 / 2 and 6.01 (26), the subsquares 1.01
  // * 12 and 0.01 * 24 (MA), giving JN26MA. The casts cut off the fraction, which is right because
  // x and y are not negative here. It holds for longitudes below 180 and latitudes below 90.
  auto locator = [](double lon, double lat) {
    double x = lon + 180, y = lat + 90;
    return std::string{static_cast<char>('A' + static_cast<int>(x / 20)),
                       static_cast<char>('A' + static_cast<int>(y / 10)),
                       static_cast<char>('0' + static_cast<int>(std::fmod(x, 20) / 2)),
                       static_cast<char>('0' + static_cast<int>(std::fmod(y, 10))),
                       static_cast<char>('A' + static_cast<int>(std::fmod(x, 2) * 12)),
                       static_cast<char>('A' + static_cast<int>(std::fmod(y, 1) * 24))};
  };
  std::string stations, links;
  int linkCount = 0;
  // Counts along while writing the link list, so that the promised number can be checked before
  // anything is built.
  auto link = [&](const std::string& a, const std::string& b) {
    char line[64];
    std::snprintf(line, sizeof line, "%-9s,%-9s,OK,9501, 9600\r\n", a.c_str(), b.c_str());
    links += line;
    ++linkCount;
  };
  for (int i = 0; i < kRings; ++i) {
    // Rings lie 25 to a row, 0.4 degrees apart, with 0.3 degrees between rows. Inside a ring the
    // stations step by 0.09 degrees of longitude, more than the 1/12 degree of a subsquare, so the
    // five of them get five different locators.
    for (int k = 0; k < 5; ++k) {
      char line[160];
      std::snprintf(
          line, sizeof line, "%-9s,1,OK,9310,DI,FN,RM,  438.300,  1200,QQ1XY ,%s,Ort,\r\n",
          call(i, k).c_str(),
          locator(5.01 + (i % 25) * 0.4 + k * 0.09, 46.01 + (i / 25) * 0.3 + (k % 2) * 0.05)
              .c_str());
      stations += line;
    }
    for (int k = 0; k < 5; ++k) link(call(i, k), call(i, (k + 1) % 5));
    // Neither chord touches station 0. Stations 1 to 4 also hang together without it, so the loss
    // of a ring's first station leaves the remaining four in one piece, which the expected numbers
    // below rely on.
    link(call(i, 1), call(i, 3));
    // This one extra chord brings the sum to the round number: 500 * 6 + 1 + 499 = 3500.
    if (i == 0) link(call(i, 2), call(i, 4));
    // The one link between neighbouring rings, and so a bridge. The last ring has no successor.
    if (i + 1 < kRings) link(call(i, 0), call(i + 1, 0));
  }
  ASSERT_EQ(linkCount, 3500);
  TempDir data;
  ASSERT_TRUE(BuildLists(data, stations, links));

  // Critical: the first station of ring i cuts off all but the larger side of the row (the
  // rest of its ring is no larger); a bridge its smaller side. Largest first, then in order.
  std::vector<std::pair<int, int>> critical, bridges;  // cut off, ring
  for (int i = 0; i < kRings; ++i) {
    // Without the first station of ring i, 2499 stations remain in up to three pieces: 5i before
    // it, 5 * (499 - i) behind it and four of its own ring. All but the largest count as cut off.
    // Ring 0: 2499 - 2495 = 4; ring 1: 2499 - 2490 = 9; rings 249 and 250: 2499 - 1250 = 1249.
    critical.push_back({5 * kRings - 1 - std::max(5 * i, 5 * (kRings - 1 - i)), i});
    // Bridge i has 5 * (i + 1) stations on one side and the rest on the other. Bridge 0 cuts off
    // 5, bridge 249 in the middle 1250.
    if (i + 1 < kRings) bridges.push_back({std::min(5 * (i + 1), 5 * (kRings - 1 - i)), i});
  }
  // Larger cut first, lower ring first on a tie. Ties are the normal case because the row is
  // symmetrical: rings 249 and 250 both cut off 1249, and 249 must be listed first.
  auto order = [](const std::pair<int, int>& a, const std::pair<int, int>& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  };
  std::sort(critical.begin(), critical.end(), order);
  std::sort(bridges.begin(), bridges.end(), order);
  // Fills a call up to the nine columns of the text. The call may not be longer than nine
  // characters, as the difference is unsigned and would wrap round.
  auto padded = [](const std::string& c) { return c + std::string(9 - c.size(), ' '); };
  std::string expected =
      "2500 Stationen, davon 2500 auf der Karte; 3500 Verbindungen.\n"
      "Web-Seite geschrieben: k.html\nSVG-Karte geschrieben: k.svg\n"
      "GeoJSON geschrieben: k.json\n\n"
      "Schwachstellen des Netzes (2500 Stationen, 3500 Verbindungen)\n\n"
      "Teilnetze: 1\n  1: 2500 Stationen\n\n"
      "Kritische Stationen: 500 (ihr Ausfall trennt Stationen vom Rest ihres Teilnetzes)\n";
  // The plural fits every line here, since the smallest cuts are 4 for a station and 5 for a
  // bridge. For a cut of one the text reads "1 Station", as in kFixtureWeakPoints.
  for (auto [cut, i] : critical)
    expected += "  " + padded(call(i, 0)) + " trennt " + std::to_string(cut) + " Stationen ab\n";
  // The literal is split after the escape because the following c is a hex digit too.
  expected +=
      "\nBr\x81"
      "cken: 499 (Verbindungen, deren Ausfall ihr Teilnetz teilt)\n";
  for (auto [cut, i] : bridges)
    expected += "  " + padded(call(i, 0)) + " - " + padded(call(i + 1, 0)) + " trennt " +
                std::to_string(cut) + " Stationen ab\n";

  const std::vector<std::string> args = {"--html",    "k.html", "--svg",        "k.svg",
                                         "--geojson", "k.json", "--weak-points"};
  auto best = std::chrono::steady_clock::duration::max();
  // The best of three runs is measured, so that a moment of load on the machine does not decide.
  // Each round must also print the same text, although from the second on the output files already
  // exist.
  for (int round = 0; round < 3; ++round) {
    auto t0 = std::chrono::steady_clock::now();
    RunResult r = test::Run(Binary("hopmap"), args, data.path());
    best = std::min(best, std::chrono::steady_clock::now() - t0);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_EQ(r.out, expected);
  }
#if !(defined(__SANITIZE_ADDRESS__) || HOP_HAS_FEATURE(address_sanitizer))
  // The limit is left out under the address sanitizer, which slows the program considerably. All
  // other checks stay in force.
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(best).count(), 1000);
#endif

  Json doc = Json::parse(ReadFile(data / "k.json"));
  std::set<std::string> criticalCalls, bridgeEnds;
  int stationFeatures = 0, connectionFeatures = 0;
  for (const Json& f : doc["features"]) {
    const Json& p = f["properties"];
    if (p["kind"] == "station") {
      ++stationFeatures;
      // The type is asserted before the value is used as a condition: converting a null or a
      // string to bool would throw instead of reporting a failed check.
      ASSERT_TRUE(p["critical"].is_boolean());
      if (p["critical"]) criticalCalls.insert(p["call"]);
    } else {
      ++connectionFeatures;
      ASSERT_TRUE(p["bridge"].is_boolean());
      if (p["bridge"])
        bridgeEnds.insert(p["from"].get<std::string>() + "-" + p["to"].get<std::string>());
    }
  }
  EXPECT_EQ(stationFeatures, 2500);
  EXPECT_EQ(connectionFeatures, 3500);
  // The expected sets come straight from how the rings were built, without any search for weak
  // points that could share a mistake with the program.
  std::set<std::string> firstOfRings, rowLinks;
  for (int i = 0; i < kRings; ++i) {
    firstOfRings.insert(call(i, 0));
    if (i + 1 < kRings) rowLinks.insert(call(i, 0) + "-" + call(i + 1, 0));
  }
  EXPECT_EQ(criticalCalls, firstOfRings);
  EXPECT_EQ(bridgeEnds, rowLinks);
  ASSERT_EQ(doc["properties"]["components"].size(), 1u);
  EXPECT_EQ(doc["properties"]["components"][0]["stations"], 2500);
  EXPECT_EQ(doc["properties"]["components"][0]["critical"].size(), 500u);

  std::string svg = ReadFile(data / "k.svg");
  // The marks of the drawing, and one of each in the legend.
  EXPECT_EQ(Count(svg, "<circle class=\"kritisch\" "), 501u);
  EXPECT_EQ(Count(svg, "<line class=\"bruecke\" "), 500u);
  // The marks of the drawing carry a call, the sample in the legend does not: 500 here against 501
  // above.
  EXPECT_EQ(Count(svg, "\" r=\"11\" data-call=\""), 500u);
  EXPECT_EQ(Count(svg, "<line class=\"bruecke\" x1=\"440\" "), 1u);
  std::string page = ReadFile(data / "k.html");
  EXPECT_EQ(
      Json::parse(Between(page, "<script type=\"application/json\" id=\"berichte\">", "</script>"))
          .size(),
      2500u);
  // The page counts the same weak points on its switch, this time in UTF-8, with the u umlaut as
  // two bytes.
  EXPECT_NE(page.find("Schwachstellen zeigen (500 kritisch, 499 Br\xC3\xBC"
                      "cken)"),
            std::string::npos);
}

TEST_F(HopmapTest, NeverWritesIntoTheDataDirectory) {
  // Taken after hopbuild has run, so the fast-load file is part of the comparison.
  std::map<std::string, std::string> before = Listing(net.data.path());
  std::string stations = ReadFile(net.data / "Hopwatch.STN");
  RunResult r = net.Map(
      {"--svg", "a.svg", "--geojson", "a.json", "--html", "a.html", "--route", "QQ0AA", "QQ3FF"});
  ASSERT_EQ(r.status, 0) << r.out;
  // Equal listings mean that no file was added, removed, resized or given a new time.
  EXPECT_EQ(Listing(net.data.path()), before);

  // Asked to replace a data file, in whatever case, it refuses and leaves it alone.
  struct Case {
    std::string name;
  } cases[] = {{"Hopwatch.STN"}, {"hopwatch.fst"}, {"HOPWATCH.N_V"}, {"./Hopwatch.LNK"}};
  // The refusal looks at the name and not at whether the file exists: HOPWATCH.N_V is not in the
  // folder, hopwatch.fst differs in case from the file that is, and "./" in front makes no
  // difference. The message repeats the name as it was typed.
  for (const Case& c : cases) {
    // Run inside the data directory, so that the bare names point at the data files themselves.
    RunResult refused = test::Run(Binary("hopmap"), {"--svg", c.name}, net.data.path(), {});
    EXPECT_EQ(refused.status, 3) << c.name;
    EXPECT_EQ(refused.out, "hopmap: " + c.name +
                               " geh\x94rt zu den Daten und wird nicht \x81"
                               "berschrieben.\n")
        << c.name;
    EXPECT_EQ(Listing(net.data.path()), before) << c.name;
  }
  // Listing sees just size and time, so the content of the station list is compared separately.
  EXPECT_EQ(ReadFile(net.data / "Hopwatch.STN"), stations);
}

TEST_F(HopmapTest, RefusedFastLoadFileGivesTheViewersMessage) {
  // The three reasons have their own messages but the same exit status. Equal times are a case of
  // their own: the fast-load file has to be newer than the lists, not merely as old.
  struct Case {
    std::string what;
    long fastMtime;  // 0: no fast-load file; -1: cut short
    std::string out;
  } cases[] = {
      {"missing", 0,
       "\nHopwatch.FST nicht gefunden.\n"
       "Starten Sie zuerst HOPBUILD, um diese Datei zu erzeugen.\n\n"
       "Programm kann nicht gestartet werden.\n\n"},
      {"shorter than its counts", -1,
       "\nInkonsistente oder gar keine Daten vorhanden.\n"
       "Zuerst mu\xE1 HOPBUILD.EXE neu durchgef\x81hrt werden.\n\n"
       "Programm kann nicht gestartet werden.\n\n"},
      {"as old as the lists", 1000000,
       "\nHopwatch.FST ist nicht mehr aktuell.\n"
       "Starten Sie zuerst HOPBUILD, um diese Datei zu erneuern.\n\n"
       "Programm kann nicht gestartet werden.\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new directory for each case, because each damages its fast-load file in a different way.
    MapNetworkDir fresh;
    if (c.fastMtime == 0)
      std::remove((fresh.data / "Hopwatch.FST").c_str());
    else if (c.fastMtime < 0)
      WriteFile(fresh.data / "Hopwatch.FST", ReadFile(fresh.data / "Hopwatch.FST").substr(0, 100));
    else
      SetMtime(fresh.data / "Hopwatch.FST", c.fastMtime);
    // Cutting the file to 100 bytes writes it anew and so leaves it newer than the lists. Thus the
    // case "shorter than its counts" gets past the test of age and reaches the message about
    // inconsistent data.
    RunResult r = fresh.Map({"--svg", "x.svg"});
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.out, c.out);
    // The data is checked before an output is created, so not even an empty x.svg may appear.
    EXPECT_FALSE(FileExists(fresh.work / "x.svg"));
  }
}

TEST(HopmapCommandLine, DataNotFound) {
  TempDir empty;
  RunResult none = test::Run(Binary("hopmap"), {}, empty.path());
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "Hopwatch.STN nicht gefunden! \n");
  // A station list in the current directory is found (an unset SPDIR stands for it) and the
  // link list is not looked for: the missing fast-load file is what stops the run.
  WriteFile(empty / "Hopwatch.STN", kMapStations);
  RunResult onlyStations = test::Run(Binary("hopmap"), {}, empty.path());
  // Status 4 in place of 1 shows that the search for the data succeeded and that the run got as
  // far as the fast-load file.
  EXPECT_EQ(onlyStations.status, 4);
  EXPECT_EQ(onlyStations.out.rfind("\nHopwatch.FST nicht gefunden.\n", 0), 0u);
  EXPECT_FALSE(FileExists(empty / "hopwatch-karte.html"));
}

// Shared by all --region cases with a malformed value; a missing value has its own, shorter
// message. 84h is the a umlaut of code page 437.
const char kRegionMessage[] =
    "--region braucht LAT1,LON1,LAT2,LON2 in Grad (Breite -90 bis 90, L\x84nge -180 bis 180,\n"
    "zwei verschiedene Ecken, Dezimalpunkt: 47.5,7,50.25,12.5).";

TEST(HopmapCommandLine, MistakesAreNamed) {
  // Some rules behind the cases: an option is not taken for the missing value of the one before
  // it; output names are compared after resolving "." and "..", so a/../k equals k even though no
  // folder a exists; numbers need digits after the point and may have no exponent; a region needs
  // two different latitudes.
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--foo"}, "unbekannte Option --foo"},
      {{"-x"}, "unbekannte Option -x"},
      {{"karte.html"}, "unerwartetes Wort karte.html"},
      {{"--svg"}, "--svg braucht einen Dateinamen."},
      {{"--svg="}, "--svg braucht einen Dateinamen."},
      {{"--geojson", "--svg", "a"}, "--geojson braucht einen Dateinamen."},
      {{"--html", "a", "--html=b"}, "--html ist doppelt angegeben."},
      {{"--svg", "k", "--html=k"}, "zwei Ausgaben in dieselbe Datei k"},
      {{"--svg", "./k", "--html=k"}, "zwei Ausgaben in dieselbe Datei k"},
      {{"--geojson", "a/../k", "--svg", "k"}, "zwei Ausgaben in dieselbe Datei k"},
      {{"--route", "QQ0AA"}, "--route braucht START und ZIEL."},
      {{"--route", "QQ0AA", "--svg", "a"}, "--route braucht START und ZIEL."},
      {{"--route", "A", "B", "--route", "A", "B"}, "--route ist doppelt angegeben."},
      {{"--size", "800"},
       "--size braucht BREITExH\x99HE in Bildpunkten, von 700x500 bis 20000x20000."},
      {{"--size=600x600"},
       "--size braucht BREITExH\x99HE in Bildpunkten, von 700x500 bis 20000x20000."},
      {{"--size", "1000x-5"},
       "--size braucht BREITExH\x99HE in Bildpunkten, von 700x500 bis 20000x20000."},
      {{"--size"}, "--size braucht BREITExH\x99HE."},
      {{"--size", "800x600", "--size", "900x600"}, "--size ist doppelt angegeben."},
      {{"--region", "47,5,55"}, kRegionMessage},
      {{"--region", "47,5,55,15,1"}, kRegionMessage},
      {{"--region", "47,5,47,15"}, kRegionMessage},
      {{"--region", "91,5,55,15"}, kRegionMessage},
      {{"--region", "47,5,55,1e2"}, kRegionMessage},
      {{"--region", "47.,5,55,15"}, kRegionMessage},
      {{"--region"}, "--region braucht LAT1,LON1,LAT2,LON2."},
      {{"--prefix"}, "--prefix braucht den Anfang eines Calls."},
      {{"--prefix="}, "--prefix braucht den Anfang eines Calls."},
      {{"--weak-points", "--weak-points"}, "--weak-points ist doppelt angegeben."},
  };
  TempDir empty;  // the command line is checked before the data is looked for
  for (const Case& c : cases) {
    RunResult r = test::Run(Binary("hopmap"), c.args, empty.path());
    EXPECT_EQ(r.status, 3) << c.message;
    // Compared in full, so one mistake gives one message and the hint, and nothing else.
    EXPECT_EQ(r.out, "hopmap: " + c.message + "\n" + kUsageHint);
  }
}

TEST(HopmapCommandLine, HelpNeedsNoData) {
  TempDir empty;
  RunResult r = test::Run(Binary("hopmap"), {"--help"}, empty.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("hopmap - Karte des Packet-Radio-Netzes\n\nAufruf: hopmap [--geojson "
                        "DATEI] [--svg DATEI] [--html DATEI]\n",
                        0),
            0u)
      << r.out;
  // A line from the explanation of --route, with its umlaut in code page 437, shows that the help
  // goes on beyond the usage lines.
  EXPECT_NE(r.out.find("meiden soll; dazu kommen die Eintr\x84ge von hopwatch.n_v."),
            std::string::npos);
}

// The numbers follow from kMapLinks: QQ5HH hangs on QQ0CC and QQ0CC on QQ0AA, everything else lies
// on rings. Losing QQ0AA, or its link to QQ0CC, cuts off those two stations; losing QQ0CC, or its
// link to QQ5HH, cuts off one. QQ4GG has no link and is a network of its own, named because it is
// the single station in it.
const char kFixtureWeakPoints[] =
    "Schwachstellen des Netzes (8 Stationen, 8 Verbindungen)\n"
    "\n"
    "Teilnetze: 2\n"
    "  1: 7 Stationen\n"
    "  2: 1 Station: QQ4GG\n"
    "\n"
    "Kritische Stationen: 2 (ihr Ausfall trennt Stationen vom Rest ihres Teilnetzes)\n"
    "  QQ0AA     trennt 2 Stationen ab\n"
    "  QQ0CC     trennt 1 Station ab\n"
    "\n"
    "Br\x81"
    "cken: 2 (Verbindungen, deren Ausfall ihr Teilnetz teilt)\n"
    "  QQ0AA     - QQ0CC     trennt 2 Stationen ab\n"
    "  QQ0CC     - QQ5HH     trennt 1 Station ab\n";

TEST_F(HopmapTest, WeakPointsAsText) {
  // Alone, the option prints the text and writes nothing.
  RunResult alone = net.Map({"--weak-points"});
  EXPECT_EQ(alone.status, 0);
  EXPECT_EQ(alone.out, kFixtureWeakPoints);
  // Unlike a call without any arguments, --weak-points alone does not write the default page.
  EXPECT_TRUE(Listing(net.work.path()).empty());

  // With an output the text follows the usual lines, and the SVG marks the critical station
  // with a position (QQ0AA; QQ0CC has none, so its bridges are not drawn).
  RunResult both = net.Map({"--svg", "k.svg", "--weak-points"});
  EXPECT_EQ(both.status, 0);
  EXPECT_EQ(both.out, std::string("8 Stationen, davon 5 auf der Karte; 8 Verbindungen.\n"
                                  "SVG-Karte geschrieben: k.svg\n\n") +
                          kFixtureWeakPoints);
  std::string svg = ReadFile(net.work / "k.svg");
  std::regex halo(R"re(<circle class="kritisch" [^>]*data-call="([^"]*)")re");
  // A vector and not a set, so that a station marked twice would show.
  std::vector<std::string> marked;
  for (std::sregex_iterator i(svg.begin(), svg.end(), halo), end; i != end; ++i)
    marked.push_back((*i)[1]);
  EXPECT_EQ(marked, std::vector<std::string>{"QQ0AA"});
  // Asks for data-from because a sample line in the legend may carry the same class.
  EXPECT_FALSE(std::regex_search(svg, std::regex("class=\"bruecke\"[^>]*data-from")));
  EXPECT_NE(svg.find(">Schwachstellen</text>"), std::string::npos);
  EXPECT_NE(svg.find(">kritische Station</text>"), std::string::npos);
  // Without the option the SVG shows no weak points.
  net.Map({"--svg", "plain.svg"});
  EXPECT_EQ(ReadFile(net.work / "plain.svg").find("kritisch"), std::string::npos);
}

// A critical station that shares its locator with others is marked where its symbol stands,
// spread around the position, not on the position itself: in the SVG and in the page's drawing.
TEST(HopmapWeakPoints, CriticalMarkSitsOnTheSpreadSymbol) {
  // QQ0AA is the centre of a star of three links, so it is critical, and it shares its locator
  // with two of its neighbours.
  MapNetworkDir net(kSharedLocatorStations, kSharedLocatorLinks);
  ASSERT_EQ(net.built.status, 0) << net.built.out;
  RunResult r = net.Map({"--svg", "k.svg", "--html", "k.html", "--weak-points"});
  ASSERT_EQ(r.status, 0) << r.out;
  for (const char* file : {"k.svg", "k.html"}) {
    SCOPED_TRACE(file);
    std::string svg = ReadFile(net.work / file);
    std::smatch symbol, mark;
    // Groups 1 and 2 are the place where the symbol is drawn, groups 3 and 4 the point of the
    // locator it was moved away from.
    ASSERT_TRUE(std::regex_search(
        svg, symbol,
        std::regex(
            "<use href=\"#s\\d\" x=\"([-\\d.]+)\" y=\"([-\\d.]+)\"[^>]*data-call=\"QQ0AA\"[^>]*"
            " data-cx=\"([-\\d.]+)\" data-cy=\"([-\\d.]+)\"")));
    // Makes sure that the symbol has really been moved; otherwise the comparison below would also
    // hold for a mark on the bare position.
    EXPECT_FALSE(symbol[1] == symbol[3] && symbol[2] == symbol[4]) << "not spread";
    std::string marks;
    std::regex halo(
        "<circle class=\"kritisch\" cx=\"([-\\d.]+)\" cy=\"([-\\d.]+)\" "
        "[^>]*data-call=\"([^\"]*)\"");
    for (std::sregex_iterator i(svg.begin(), svg.end(), halo), end; i != end; ++i)
      marks +=
          std::string((*i)[3]) + " " + std::string((*i)[1]) + "," + std::string((*i)[2]) + "\n";
    // The coordinates are compared as text, so mark and symbol must be written with the same
    // digits. As marks collects every circle, this also demands that there is exactly one.
    EXPECT_EQ(marks, "QQ0AA " + std::string(symbol[1]) + "," + std::string(symbol[2]) + "\n");
  }
}

TEST_F(HopmapTest, PrefixAndRegionChooseTheStations) {
  // The prefix is given in small letters and still matches. A connection stays when both its ends
  // were chosen, and the weak points are worked out on what is left: QQ0AA to QQ0BB is a bridge
  // here, though in the whole network it lies on a ring.
  RunResult prefix = net.Map({"--prefix", "qq0", "--geojson", "p.json", "--weak-points"});
  EXPECT_EQ(prefix.status, 0);
  EXPECT_EQ(prefix.out,
            "3 Stationen, davon 2 auf der Karte; 2 Verbindungen.\n"
            "GeoJSON geschrieben: p.json\n"
            "\n"
            "Schwachstellen des Netzes (3 Stationen, 2 Verbindungen)\n"
            "\n"
            "Teilnetze: 1\n"
            "  1: 3 Stationen\n"
            "\n"
            "Kritische Stationen: 1 (ihr Ausfall trennt Stationen vom Rest ihres Teilnetzes)\n"
            "  QQ0AA     trennt 1 Station ab\n"
            "\n"
            "Br\x81"
            "cken: 2 (Verbindungen, deren Ausfall ihr Teilnetz teilt)\n"
            "  QQ0AA     - QQ0BB     trennt 1 Station ab\n"
            "  QQ0AA     - QQ0CC     trennt 1 Station ab\n");
  Json p = Json::parse(ReadFile(net.work / "p.json"));
  std::set<std::string> calls;
  for (const Json& f : p["features"])
    if (f["properties"]["kind"] == "station") calls.insert(f["properties"]["call"]);
  EXPECT_EQ(calls, (std::set<std::string>{"QQ0AA", "QQ0BB"}));
  // The choice applies to the list of stations without a position too: QQ4GG and QQ5HH are gone
  // from it.
  EXPECT_EQ(p["properties"]["stationsWithoutLocator"], Json::parse(R"(["QQ0CC"])"));

  // 48 to 51 degrees north, 9 to 12 east: QQ0AA and QQ1DD, and the link between them.
  RunResult region = net.Map({"--region=51,12,48,9", "--geojson", "r.json", "--svg", "r.svg"});
  EXPECT_EQ(region.status, 0);
  // The corners were given as north-east and south-west, so their order does not matter. QQ2EE
  // drops out by its longitude of 8.625. The summary line keeps its plural even for one
  // connection.
  EXPECT_EQ(region.out,
            "2 Stationen, davon 2 auf der Karte; 1 Verbindungen.\n"
            "SVG-Karte geschrieben: r.svg\nGeoJSON geschrieben: r.json\n");
  Json r = Json::parse(ReadFile(net.work / "r.json"));
  // Two stations and one connection, with the stations first, which is why index 2 is the link.
  ASSERT_EQ(r["features"].size(), 3u);
  EXPECT_EQ(r["features"][2]["properties"]["from"], "QQ0AA");
  EXPECT_EQ(r["features"][2]["properties"]["to"], "QQ1DD");
  // A station without a position lies in no region, so it is left out altogether and not reported
  // as missing.
  EXPECT_TRUE(r["properties"]["stationsWithoutLocator"].empty());
  // The drawing shows the region: the box the page fits is the region's, not the stations'.
  std::string svg = ReadFile(net.work / "r.svg");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      svg, m, std::regex(R"re(data-lon-min="([-\d.e]+)" data-lat-max="([-\d.e]+)")re")));
  // The westernmost chosen station stands at 9.375 and the northernmost at 48.52, so a box fitted
  // to the stations would not give 9 and 51.
  EXPECT_NEAR(std::stod(m[1]), 9, 1e-9);
  EXPECT_NEAR(std::stod(m[2]), 51, 1e-9);
}

#ifdef HOP_HAVE_BASE_MAP
// The subpaths of SVG path data written as "M x y l dx dy ... z", in absolute points.
std::vector<std::vector<std::pair<double, double>>> Subpaths(const std::string& d) {
  // A small reader for just this form of path, with letters and pairs of numbers. "M 10 10 l 5 0 0
  // 5 z" gives one subpath with the points (10,10), (15,10) and (15,15).
  std::vector<std::vector<std::pair<double, double>>> out;
  // Blanks and commas fall away between the matches. Numbers with an exponent are not recognised
  // as one token.
  std::regex token(R"re([Mlz]|-?[\d.]+)re");
  std::vector<std::string> t;
  for (std::sregex_iterator i(d.begin(), d.end(), token), end; i != end; ++i) t.push_back(i->str());
  double x = 0, y = 0;
  bool relative = false;
  for (size_t k = 0; k < t.size();) {
    if (t[k] == "M" || t[k] == "l" || t[k] == "z") {
      // A letter applies to all pairs up to the next letter, so the state is kept and not reset
      // after a pair.
      relative = t[k] == "l";
      if (t[k] == "M") out.emplace_back();
      ++k;
      continue;
    }
    // Relies on coordinates coming in pairs and on an M before the first of them: t[k + 1] and
    // out.back() have no check of their own.
    double a = std::stod(t[k]), b = std::stod(t[k + 1]);
    k += 2;
    x = relative ? x + a : a;
    y = relative ? y + b : b;
    out.back().push_back({x, y});
  }
  return out;
}

// Casts a ray from the point to the right and flips the answer at each edge it crosses. In a
// square from 0 to 10 the point (5,5) meets the edge at x = 10 but not the one at x = 0: one
// crossing, so inside.
bool InsideEvenOdd(const std::vector<std::vector<std::pair<double, double>>>& rings, double x,
                   double y) {
  bool inside = false;
  // All rings flip the same flag, so a ring within another acts as a hole. The test of the two y
  // values counts a corner on the ray once and skips level edges, which keeps the division away
  // from zero. An empty ring does not enter the inner loop.
  for (const auto& r : rings)
    for (size_t i = 0, j = r.size() - 1; i < r.size(); j = i++)
      if ((r[i].second > y) != (r[j].second > y) &&
          x < (r[j].first - r[i].first) * (y - r[i].second) / (r[j].second - r[i].second) +
                  r[i].first)
        inside = !inside;
  return inside;
}

// A regional network in Germany: land under every station, borders between them (QQ0BB in
// Berlin and QQ0AA in Munich lie on the same land, the border to Czechia and Austria runs
// nearby), all cut to the drawing at the finer scale.
TEST_F(HopmapTest, SvgOfARegionalNetworkHasLandAndBordersInsideTheDrawing) {
  RunResult r = net.Map({"--svg", "k.svg"});
  ASSERT_EQ(r.status, 0) << r.out;
  std::string svg = ReadFile(net.work / "k.svg");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(svg, m, std::regex(R"re(width="([\d.]+)" height="[\d.]+")re")));
  // Converted at once because m is used again for the next search, which replaces its groups.
  double width = std::stod(m[1]);
  ASSERT_TRUE(std::regex_search(svg, m, std::regex(R"re(data-map-height="([\d.]+)")re")));
  // The height of the map field alone; the picture is taller than that, 1195 against 1000 for this
  // network.
  double mapHeight = std::stod(m[1]);
  EXPECT_NE(svg.find("<clipPath id=\"kartenfeld\"><rect width=\"932.1\" height=\"1000\"/>"),
            std::string::npos);
  EXPECT_NE(svg.find("<g class=\"basis\" data-massstab=\"1:50m\" clip-path=\"url(#kartenfeld)\">"),
            std::string::npos);
  ASSERT_TRUE(std::regex_search(svg, m, std::regex(R"re(<path class="land" d="([^"]+)"/>)re")));
  auto land = Subpaths(m[1]);
  ASSERT_TRUE(std::regex_search(svg, m, std::regex(R"re(<path class="grenze" d="([^"]+)"/>)re")));
  auto borders = Subpaths(m[1]);
  EXPECT_FALSE(land.empty());
  EXPECT_GE(borders.size(), 3u);  // Germany's borders to at least three neighbours
  // Points may lie up to 10 units outside the map field, where the clip rectangle hides them; the
  // further 0.05 is slack for rounding. Coastlines running far beyond the picture would fail here.
  for (const auto* paths : {&land, &borders})
    for (const auto& path : *paths)
      for (auto [x, y] : path) {
        EXPECT_GE(x, -10.05);
        EXPECT_LE(x, width + 10.05);
        EXPECT_GE(y, -10.05);
        EXPECT_LE(y, mapHeight + 10.05);
      }
  std::regex use(R"re(<use href="#s\d" x="([\d.]+)" y="([\d.]+)"[^>]*data-call="([^"]*)")re");
  int stations = 0;
  for (std::sregex_iterator i(svg.begin(), svg.end(), use), end; i != end; ++i, ++stations)
    EXPECT_TRUE(InsideEvenOdd(land, std::stod((*i)[1]), std::stod((*i)[2]))) << (*i)[3];
  // Without this count the loop would also pass if the pattern matched no symbol at all.
  EXPECT_EQ(stations, 5);
  EXPECT_NE(svg.find(">Grundkarte: Natural Earth 1:50m</text>"), std::string::npos);
  // The land comes first, under the graticule and the network.
  EXPECT_LT(svg.find("<g class=\"basis\""), svg.find("<g class=\"grid\">"));
}
#endif

TEST_F(HopmapTest, SizeSetsThePicture) {
  RunResult r = net.Map({"--size", "1000x700", "--svg", "s.svg", "--route", "QQ0AA", "QQ3FF"});
  ASSERT_EQ(r.status, 0) << r.out;
  std::string svg = ReadFile(net.work / "s.svg");
  // Both the size and the viewBox have to be the requested one, so that one unit of the drawing
  // stays one pixel.
  EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000\" height=\"700\" "
                      "viewBox=\"0 0 1000 700\"",
                      0),
            0u)
      << svg.substr(0, 200);
  // The default stays as before: the network's shape decides, at most 1400 wide.
  net.Map({"--svg", "d.svg"});
  EXPECT_NE(ReadFile(net.work / "d.svg").find("width=\"932.1\" height=\"1195\""),
            std::string::npos);
}

TEST_F(HopmapTest, FailedWriteIsReportedAndLeavesNothing) {
  // The folder fehlt does not exist, and the program is expected to report that and not to create
  // it.
  RunResult r = net.Map({"--svg", "fehlt/netz.svg"});
  // The exit status is the number of the system error, the same that the message names.
  EXPECT_EQ(r.status, 2);  // ENOENT
  EXPECT_EQ(r.out.rfind("Runtime error 2: create fehlt/netz.svg", 0), 0u) << r.out;
  // Neither the folder nor a partly written file may be left behind.
  EXPECT_TRUE(Listing(net.work.path()).empty());
}

}  // namespace
}  // namespace hop::test
