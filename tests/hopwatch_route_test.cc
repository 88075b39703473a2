// The command-line route query end to end: hopbuild compiles small hand-written lists, hopwatch
// answers route requests; stdout, exit status and connect scripts are compared byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "util/e2e.h"

namespace hop::test {
namespace {

// One station line; an empty locator gives a station without one.
std::string St(const std::string& call, const std::string& locator,
               const std::string& type = "DI") {
  // Only the call, the locator and the type vary; the other fields are fixed so that they cannot
  // account for a difference between two cases. An empty locator leaves two adjacent commas, so
  // the number of fields stays the same.
  return call + ",1,OK,9901," + type + ",FN,TN,438.200,1200,QQ0XY," + locator + ",Ort,Info\r\n";
}

// The order of the two calls does not matter to a query: the case "lower-case calls" walks the
// link QQ0AA,QQ0EE from QQ0EE and gets the same quality and length.
std::string Ln(const std::string& a, const std::string& b, const std::string& status = "OK",
               const std::string& baud = "9600") {
  return a + "," + b + "," + status + ",9902," + baud + "\r\n";
}

// Baud value that the reports show as <---> instead of a number. Such a link has weight 1, so one
// hop multiplies the quality by 254/255: one link prints as 100%, two as 99%, ten as 96%.
const std::string kWire = "999999";

// A data directory compiled by hopbuild and an empty working directory for hopwatch.
class RouteNet {
 public:
  // The lists must be written before hopbuild runs, since it compiles them in that directory. Both
  // get the same fixed modification time, so their time stamps do not depend on when the test
  // runs.
  RouteNet(const std::string& stations, const std::string& links, const std::string& notVia = "") {
    WriteFile(data / "Hopwatch.STN", stations);
    WriteFile(data / "Hopwatch.LNK", links);
    // With no items the file is not created at all, so most cases run without a not-via file
    // rather than with an empty one.
    if (!notVia.empty()) WriteFile(data / "hopwatch.n_v", notVia);
    SetMtime(data / "Hopwatch.STN", 1000);
    SetMtime(data / "Hopwatch.LNK", 1000);
    RunResult built = Run(Binary("hopbuild"), {}, data.path(), Environment());
    // An ASSERT macro cannot be used in a constructor because it returns from the function. After
    // a failed build the test therefore runs on, and later mismatches may just follow from this
    // one; the build output is attached to tell them apart.
    EXPECT_EQ(built.status, 0) << built.out;
  }
  // Both programs get the data directory through this variable, which lets hopwatch run in a
  // different working directory.
  Env Environment() const { return {{"DIGIDATA", data.path()}}; }
  // Runs in the work directory, so a connect script written under a bare file name lands there and
  // not beside the compiled data. One network can be queried repeatedly; files left by an earlier
  // query stay in place.
  RunResult Watch(const std::vector<std::string>& args) const {
    return Run(Binary("hopwatch"), args, work.path(), Environment());
  }
  // What every answer starts with: the empty line, the banner and the empty line after the load,
  // as the viewer prints them for an option that answers nothing.
  std::string Lead() const { return Watch({"/x"}).out; }

  TempDir data;
  TempDir work;
};

// The network of most cases. QQ0AA and QQ0BB share a locator; QQ0CC is 527 km from them at
// 31 degrees, QQ0EE 171 km at 103 degrees; QQ0DD has no locator; QQ0MB is a mailbox. The pairs
// QQ0YA/QQ0YB, QQ0YC/QQ0YD and QQ0YE/QQ0YF are neighbouring subsquares in the far north, one
// subsquare (5 minutes of longitude) apart: 0.0034 km, 0.80 km and 1.45 km, all due east.
std::string Stations() {
  // The stations stand in ascending order of their calls, as in the other lists of these tests;
  // keep that order when adding one.
  return St("QQ0AA", "JN48QM") + St("QQ0BB", "JN48QM") + St("QQ0CC", "JO62QM") + St("QQ0DD", "") +
         St("QQ0EE", "JN58TD") + St("QQ0MB", "JN48QN", "MB") + St("QQ0XX", "JN48QM") +
         St("QQ0YA", "AR09AX") + St("QQ0YB", "AR09BX") + St("QQ0YC", "AR05AA") +
         St("QQ0YD", "AR05BA") + St("QQ0YE", "AR01AA") + St("QQ0YF", "AR01BA");
}

// One query against the Stations() network: links is the whole content of the link list, args the
// command line, and name appears in the failure message.
struct Case {
  const char* name;
  std::string links;
  std::vector<std::string> args;
  std::string expected;  // after the lead
};

// Builds a new network for each case, so no case sees the files of another. The lead comes from a
// second run on the same data, which keeps it out of the expected texts. Status 0 is also required
// for "no connect" and for unknown calls: these are answers, not errors.
void Check(const Case& c, const std::string& notVia = "") {
  RouteNet net(Stations(), c.links, notVia);
  RunResult r = net.Watch(c.args);
  EXPECT_EQ(r.status, 0) << c.name;
  EXPECT_EQ(r.out, net.Lead() + c.expected) << c.name;
}

// Each link of weight w multiplies the quality by (255 - w) / 255, and the product is rounded for
// printing. The expected figures fit weight 6 for 9600 baud and 26 for 1200: one 9600 link gives
// 249/255 = 97.65, printed as 98; with a 1200 link before it, 229/255 * 249/255 = 87.69, printed
// as 88. Weight 255 makes the product 0, and then the quality is left out of the report.
TEST(HopwatchRoute, RouteReports) {
  // The link length adds up the hops, the distance joins the two ends directly. Equal locators
  // give "nicht bestimmbar", while different ones give a figure even if it rounds to 0 km. The
  // direction is the bearing at the start, so the way back is not simply 180 degrees more: 103 one
  // way, 285 the other. Umlauts and the degree sign are single bytes of the DOS code page; a hex
  // escape swallows any hex digits that follow it, so split the literal if one comes next.
  const std::vector<Case> cases = {
      {"two stations",
       Ln("QQ0AA", "QQ0EE"),
       {"QQ0AA", "QQ0EE"},
       "Route von QQ0AA nach QQ0EE\n\n\n"
       "QQ0AA <9600> QQ0EE\n\n"
       "Qualit\x84t: 98% - Linkl\x84nge 171 km - Entfernung 171 km - Richtung 103\xF8\n\n"},
      {"lower-case calls",
       Ln("QQ0AA", "QQ0EE"),
       {"qq0ee", "qq0aa"},
       "Route von QQ0EE nach QQ0AA\n\n\n"
       "QQ0EE <9600> QQ0AA\n\n"
       "Qualit\x84t: 98% - Linkl\x84nge 171 km - Entfernung 171 km - Richtung 285\xF8\n\n"},
      {"quality 87.69 printed as 88",
       Ln("QQ0AA", "QQ0BB", "OK", "1200") + Ln("QQ0BB", "QQ0CC", "OK", "9600"),
       {"QQ0AA", "QQ0CC"},
       "Route von QQ0AA nach QQ0CC\n\n\n"
       "QQ0AA <1200> QQ0BB <9600> QQ0CC\n\n"
       "Qualit\x84t: 88% - Linkl\x84nge 527 km - Entfernung 527 km - Richtung 31\xF8\n\n"},
      {"planned link of weight 255",
       Ln("QQ0AA", "QQ0EE", "PL"),
       {"QQ0AA", "QQ0EE"},
       "Route von QQ0AA nach QQ0EE\n\n\n"
       "QQ0AA <>-X-<> QQ0EE\n\n"
       "Linkl\x84nge 171 km - Entfernung 171 km - Richtung 103\xF8\n\n"},
      {"symbols of test, unstable and wire links",
       Ln("QQ0AA", "QQ0BB", "TE", "4800") + Ln("QQ0BB", "QQ0XX", "IS", "2400") +
           Ln("QQ0XX", "QQ0EE", "OK", kWire),
       {"QQ0AA", "QQ0EE"},
       // weights 20, 32, 1: 100 * 235/255 * 223/255 * 254/255 = 80.27
       "Route von QQ0AA nach QQ0EE\n\n\n"
       "QQ0AA (4800) QQ0BB (2400) QQ0XX <---> QQ0EE\n\n"
       "Qualit\x84t: 80% - Linkl\x84nge 171 km - Entfernung 171 km - Richtung 103\xF8\n\n"},
      {"station without locator on the route",
       Ln("QQ0AA", "QQ0DD") + Ln("QQ0DD", "QQ0EE"),
       {"QQ0AA", "QQ0EE"},
       "Route von QQ0AA nach QQ0EE\n\n\n"
       "QQ0AA <9600> QQ0DD <9600> QQ0EE\n\n"
       "Qualit\x84t: 95% - Linkl\x84nge nicht bestimmbar - Entfernung 171 km - Richtung "
       "103\xF8\n\n"},
      {"equal locators at both ends",
       Ln("QQ0AA", "QQ0BB"),
       {"QQ0AA", "QQ0BB"},
       "Route von QQ0AA nach QQ0BB\n\n\n"
       "QQ0AA <9600> QQ0BB\n\n"
       "Qualit\x84t: 98% - Linkl\x84nge nicht bestimmbar - Entfernung nicht bestimmbar\n\n"},
      {"one subsquare due north",
       Ln("QQ0AA", "QQ0MB"),
       {"QQ0AA", "QQ0MB"},
       "Route von QQ0AA nach QQ0MB\n\n\n"
       "QQ0AA <9600> QQ0MB\n\n"
       "Qualit\x84t: 98% - Linkl\x84nge 5 km - Entfernung 5 km - Richtung 0\xF8\n\n"},
      // Below one kilometre there is no direction, whatever the rounded figure; above it there
      // is one, even where the figure rounds to 1.
      {"a few metres",
       Ln("QQ0YA", "QQ0YB"),
       {"QQ0YA", "QQ0YB"},
       "Route von QQ0YA nach QQ0YB\n\n\n"
       "QQ0YA <9600> QQ0YB\n\n"
       "Qualit\x84t: 98% - Linkl\x84nge 0 km - Entfernung 0 km\n\n"},
      {"0.80 km",
       Ln("QQ0YC", "QQ0YD"),
       {"QQ0YC", "QQ0YD"},
       "Route von QQ0YC nach QQ0YD\n\n\n"
       "QQ0YC <9600> QQ0YD\n\n"
       "Qualit\x84t: 98% - Linkl\x84nge 1 km - Entfernung 1 km\n\n"},
      {"1.45 km",
       Ln("QQ0YE", "QQ0YF"),
       {"QQ0YE", "QQ0YF"},
       "Route von QQ0YE nach QQ0YF\n\n\n"
       "QQ0YE <9600> QQ0YF\n\n"
       "Qualit\x84t: 98% - Linkl\x84nge 1 km - Entfernung 1 km - Richtung 90\xF8\n\n"},
      {"route ending at a mailbox, none through it",
       Ln("QQ0AA", "QQ0MB") + Ln("QQ0MB", "QQ0CC"),
       {"QQ0AA", "QQ0CC"},
       "Route von QQ0AA nach QQ0CC\n\n"
       "Kein Connect m\x94glich\n\n"},
      {"start is destination",
       Ln("QQ0AA", "QQ0BB"),
       {"QQ0AA", "QQ0AA"},
       "Route von QQ0AA nach QQ0AA\n\n"
       "Kein Connect m\x94glich\n\n"},
  };
  for (const Case& c : cases) Check(c);
}

// Chains of stations QQ1A, QQ1B, ... over wire links, all at one locator.
std::string ChainStations(int n) {
  // The last character counts up from 'A', so n must not exceed 26 if the calls are to end in
  // letters.
  std::string s;
  for (int i = 0; i < n; ++i) s += St(std::string("QQ1") + char('A' + i), "JN48QM");
  return s;
}
std::string ChainLinks(int n) {
  std::string s;
  // Starts at 1 because each link joins station i - 1 to station i: n stations give n - 1 links.
  for (int i = 1; i < n; ++i) {
    s +=
        Ln(std::string("QQ1") + char('A' + i - 1), std::string("QQ1") + char('A' + i), "OK", kWire);
  }
  return s;
}

// A line is broken after a fifth station only if at least two more follow. With 6 stations one is
// left after the fifth, so there is no break; with 7 two are left, so there is one. With 11 the
// break comes after the fifth but not after the tenth. The space behind the link symbol stays at
// the end of the broken line.
TEST(HopwatchRoute, LineBreaksAfterEveryFifthStation) {
  struct ChainCase {
    int stations;
    std::string expected;
  };
  const std::vector<ChainCase> cases = {
      {6,
       "Route von QQ1A nach QQ1F\n\n\n"
       "QQ1A <---> QQ1B <---> QQ1C <---> QQ1D <---> QQ1E <---> QQ1F\n\n"
       "Qualit\x84t: 98% - Linkl\x84nge nicht bestimmbar - Entfernung nicht bestimmbar\n\n"},
      {7,
       "Route von QQ1A nach QQ1G\n\n\n"
       "QQ1A <---> QQ1B <---> QQ1C <---> QQ1D <---> QQ1E <---> \n"
       "QQ1F <---> QQ1G\n\n"
       "Qualit\x84t: 98% - Linkl\x84nge nicht bestimmbar - Entfernung nicht bestimmbar\n\n"},
      {11,
       "Route von QQ1A nach QQ1K\n\n\n"
       "QQ1A <---> QQ1B <---> QQ1C <---> QQ1D <---> QQ1E <---> \n"
       "QQ1F <---> QQ1G <---> QQ1H <---> QQ1I <---> QQ1J <---> QQ1K\n\n"
       "Qualit\x84t: 96% - Linkl\x84nge nicht bestimmbar - Entfernung nicht bestimmbar\n\n"},
  };
  for (const ChainCase& c : cases) {
    RouteNet net(ChainStations(c.stations), ChainLinks(c.stations));
    // The destination is the far end of the chain, for example 'A' + 7 - 1 = 'G' for seven
    // stations, so the route has to run through all of them.
    std::string last = std::string("QQ1") + char('A' + c.stations - 1);
    RunResult r = net.Watch({"QQ1A", last});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, net.Lead() + c.expected) << c.stations;
  }
}

// The chain QQ10 to QQ39 has 30 stations and 29 links. The full chain is reported as no connect
// although every link exists; one station less, ending at QQ38, is still a route.
TEST(HopwatchRoute, ThirtyStationsAreNoRoute) {
  std::string stations, links;
  for (int i = 0; i < 30; ++i) {
    stations += St("QQ" + std::to_string(10 + i), "JN48QM");
    // The first station has no predecessor; i = 0 would name QQ9, which is not in the station
    // list.
    if (i > 0)
      links += Ln("QQ" + std::to_string(9 + i), "QQ" + std::to_string(10 + i), "OK", kWire);
  }
  stations += St("QQ99", "JN48QM");  // on no route
  RouteNet net(stations, links);
  // QQ99 is a known station without links, so excluding it changes nothing but the header. This
  // shows that the not-via line is also printed above a no-route answer.
  RunResult r = net.Watch({"QQ10", "QQ39", "QQ99"});
  EXPECT_EQ(r.out, net.Lead() +
                       "Route von QQ10 nach QQ39\nnicht via QQ99; \n\n"
                       "Kein Connect m\x94glich\n\n");
  r = net.Watch({"QQ10", "QQ39"});
  EXPECT_EQ(r.out, net.Lead() + "Route von QQ10 nach QQ39\n\nKein Connect m\x94glich\n\n");
  r = net.Watch({"QQ10", "QQ38"});  // 29 stations are reported
  // Only the last line of the route is compared. With a break after every fifth station, QQ34
  // closes the fifth line and QQ35 opens the sixth.
  EXPECT_NE(r.out.find("QQ35 <---> QQ36 <---> QQ37 <---> QQ38\n\n"), std::string::npos);
}

// The three routes share no link, so each exclusion moves the answer to the next one: 99% over
// QQ0BB, 95% over QQ0EE, 81% over QQ0DD.
TEST(HopwatchRoute, NotViaItems) {
  // Cheapest QQ0AA-QQ0BB-QQ0CC, then over QQ0EE, then over QQ0DD.
  const std::string links = Ln("QQ0AA", "QQ0BB", "OK", kWire) + Ln("QQ0BB", "QQ0CC", "OK", kWire) +
                            Ln("QQ0AA", "QQ0EE") + Ln("QQ0EE", "QQ0CC") +
                            Ln("QQ0AA", "QQ0DD", "OK", "1200") + Ln("QQ0DD", "QQ0CC", "OK", "1200");
  const std::string viaBB =
      "QQ0AA <---> QQ0BB <---> QQ0CC\n\n"
      "Qualit\x84t: 99% - Linkl\x84nge 527 km - Entfernung 527 km - Richtung 31\xF8\n\n";
  // QQ0DD has no locator, so the link length cannot be determined, while the distance still can
  // because it needs just the two ends.
  const std::string viaDD =
      "QQ0AA <1200> QQ0DD <1200> QQ0CC\n\n"
      "Qualit\x84t: 81% - Linkl\x84nge nicht bestimmbar - Entfernung 527 km - Richtung 31\xF8\n\n";
  // A word with a slash inside excludes a link, in either direction and either case; other words
  // exclude a station. The header lists the accepted items in the order given. A one-character
  // word ends the items: the word before it, the word itself and what follows are dropped, so in
  // "QQ0EE QQ0BB x QQ0DD" only QQ0EE counts. Excluding the destination is accepted and leaves no
  // route.
  const std::vector<Case> cases = {
      {"station and link item",
       links,
       {"QQ0AA", "QQ0CC", "QQ0BB", "QQ0AA/QQ0EE"},
       "Route von QQ0AA nach QQ0CC\nnicht via QQ0BB; QQ0AA - QQ0EE; \n\n" + viaDD},
      {"link item, then station item",
       links,
       {"QQ0AA", "QQ0CC", "qq0cc/qq0ee", "QQ0BB"},
       "Route von QQ0AA nach QQ0CC\nnicht via QQ0CC - QQ0EE; QQ0BB; \n\n" + viaDD},
      {"unknown items dropped",
       links,
       {"QQ0AA", "QQ0CC", "QQ9ZZ", "QQ0BB/QQ9ZZ"},
       "Route von QQ0AA nach QQ0CC\n\n\n" + viaBB},
      {"X / Y ignored as a whole",
       links,
       {"QQ0AA", "QQ0CC", "QQ0BB", "/", "QQ0EE"},
       "Route von QQ0AA nach QQ0CC\n\n\n" + viaBB},
      {"X / Y before C",
       links,
       {"QQ0AA", "QQ0CC", "QQ0EE", "QQ0BB", "/", "QQ0EE", "C"},
       "Route von QQ0AA nach QQ0CC\nnicht via QQ0EE; \n\n" + viaBB},
      {"one-character word before the end",
       links,
       {"QQ0AA", "QQ0CC", "QQ0EE", "QQ0BB", "x", "QQ0DD"},
       "Route von QQ0AA nach QQ0CC\nnicht via QQ0EE; \n\n" + viaBB},
      {"excluded destination",
       links,
       {"QQ0AA", "QQ0CC", "QQ0CC"},
       "Route von QQ0AA nach QQ0CC\nnicht via QQ0CC; \n\nKein Connect m\x94glich\n\n"},
  };
  for (const Case& c : cases) Check(c);
}

TEST(HopwatchRoute, NotViaFileItemsFollowTheCommandLine) {
  const std::string links = Ln("QQ0AA", "QQ0BB", "OK", kWire) + Ln("QQ0BB", "QQ0CC", "OK", kWire) +
                            Ln("QQ0AA", "QQ0DD", "OK", "1200") + Ln("QQ0DD", "QQ0CC", "OK", "1200");
  Case c{
      "file items",
      links,
      {"QQ0AA", "QQ0CC", "QQ0EE"},
      "Route von QQ0AA nach QQ0CC\nnicht via QQ0EE; QQ0BB; QQ0XX - QQ0MB; \n\n"
      "QQ0AA <1200> QQ0DD <1200> QQ0CC\n\n"
      "Qualit\x84t: 81% - Linkl\x84nge nicht bestimmbar - Entfernung 527 km - Richtung 31\xF8\n\n"};
  // Covers four kinds of line: a lower-case call is accepted, an unknown call is dropped, a line
  // with a leading blank gives no item, and the last line counts without a line end. The pair
  // QQ0XX/QQ0MB is listed although no such link exists: both stations being known is enough.
  Check(c, "qq0bb\r\nQQ9ZZ\r\n QQ0AA\r\nQQ0XX/QQ0MB");
}

// The message replaces the whole route header and quotes the word as typed. The start is looked up
// first, so with both calls unknown just the start is named. All stations begin with QQ0, yet
// "qq0" finds none: three characters are too short for a prefix search. In second place "C" is a
// call, not the request for a script.
TEST(HopwatchRoute, UnknownCalls) {
  const std::string links = Ln("QQ0AA", "QQ0BB");
  const std::vector<Case> cases = {
      {"unknown start as typed",
       links,
       {"qq9zz", "QQ0AA"},
       "Call \"qq9zz\" nicht gefunden - Kein Connect m\x94glich\n\n"},
      {"unknown start, destination unknown too",
       links,
       {"Qq9zz", "QQ9YY"},
       "Call \"Qq9zz\" nicht gefunden - Kein Connect m\x94glich\n\n"},
      {"unknown destination of three characters",
       links,
       {"QQ0AA", "qq0"},
       "Call \"qq0\" nicht gefunden - Kein Connect m\x94glich\n\n"},
      {"unknown destination, prefix without match",
       links,
       {"QQ0AA", "qq9z"},
       "Call \"qq9z\" nicht gefunden - Kein Connect m\x94glich\n\n"},
      {"destination of nine characters gives no prefix",
       links,
       {"QQ0AA", "QQ0AAAAAA"},
       "Call \"QQ0AAAAAA\" nicht gefunden - Kein Connect m\x94glich\n\n"},
      // Two words of which one is a single character: no word is an item.
      {"one-character start",
       links,
       {"Q", "QQ0AA"},
       "Call \"Q\" nicht gefunden - Kein Connect m\x94glich\n\n"},
      {"destination C",
       links,
       {"QQ0AA", "C"},
       "Call \"C\" nicht gefunden - Kein Connect m\x94glich\n\n"},
  };
  for (const Case& c : cases) Check(c);
}

// Start QQ0AA, wire links to every station of the run, at one locator.
std::string PrefixReport(const std::string& destination) {
  // A single link of weight 1 gives 254/255 = 99.6, printed as 100%. The text ends with one more
  // line feed than the report of a single query, because a prefix run puts an empty line after
  // each route.
  return "Route von QQ0AA nach " + destination +
         "\n\n\n"
         "QQ0AA <---> " +
         destination +
         "\n\n"
         "Qualit\x84t: 100% - Linkl\x84nge nicht bestimmbar - Entfernung nicht bestimmbar\n\n\n";
}

// A destination that is no known call but a prefix of some gives one report per matching station,
// in list order and at most ten. The closing message appears only if there are more matches:
// twelve give ten reports and the message, exactly ten give no message.
TEST(HopwatchRoute, PrefixRuns) {
  struct PrefixCase {
    const char* name;
    int matches;
    std::string word;
    bool message;
  };
  const std::vector<PrefixCase> cases = {
      {"twelve matches", 12, "QQ2A", true},
      {"twelve matches, lower case", 12, "qq2a", true},
      {"exactly ten", 10, "QQ2A", false},
      {"three", 3, "QQ2A0", false},
  };
  for (const PrefixCase& c : cases) {
    std::string stations = St("QQ0AA", "JN48QM"), links;
    std::vector<std::string> names;
    for (int i = 0; i < c.matches; ++i) {
      // Two digits keep the calls in ascending order: QQ2A02 comes before QQ2A10, whereas a bare
      // QQ2A2 would come after it.
      std::string name = "QQ2A" + std::to_string(i / 10) + std::to_string(i % 10);
      names.push_back(name);
      stations += St(name, "JN48QM");
      // In the case of exactly ten matches, counting this entry twice would make eleven and bring
      // up the closing message.
      if (i == 1) stations += St(name, "JN48QM");  // a second entry of one call: one route
      links += Ln("QQ0AA", name, "OK", kWire);
    }
    // Has a link of its own from QQ0AA, so nothing but the prefix keeps it out of the answer.
    stations += St("QQ2B00", "JN48QM");
    links += Ln("QQ0AA", "QQ2B00", "OK", kWire);
    RouteNet net(stations, links);
    RunResult r = net.Watch({"QQ0AA", c.word});
    std::string expected = net.Lead();
    size_t shown = 0;
    for (const std::string& name : names) {
      // The prefix is chosen by the length of the word because the word itself may be in lower
      // case, while the names are in upper case.
      if (name.rfind(std::string(c.word.size() == 5 ? "QQ2A0" : "QQ2A"), 0) != 0) continue;
      if (shown == 10) break;
      expected += PrefixReport(name);
      ++shown;
    }
    if (c.message) expected += "So, nun reichts aber...\n";
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_EQ(r.out, expected) << c.name;
  }
}

TEST(HopwatchRoute, ConnectScript) {
  RouteNet net(Stations(), Ln("QQ0AA", "QQ0BB") + Ln("QQ0BB", "QQ0CC"));
  // Two files whose names differ only in case: the script must replace the upper-case one and
  // leave the other alone. This needs a file system that distinguishes case.
  WriteFile(net.work / "qq0cc.c", "keep me");
  WriteFile(net.work / "QQ0CC.C", "old script, to be replaced");
  RunResult r = net.Watch({"QQ0AA", "QQ0CC", "C"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            net.Lead() +
                "Route von QQ0AA nach QQ0CC\n\n\n"
                "QQ0AA <9600> QQ0BB <9600> QQ0CC\n\n"
                "Qualit\x84t: 95% - Linkl\x84nge 527 km - Entfernung 527 km - Richtung 31\xF8\n\n");
  // One line per station of the route, start included, each ending in CR LF; only the first line
  // carries the leading byte and blank.
  EXPECT_EQ(ReadFile(net.work / "QQ0CC.C"), "\xFE C QQ0AA\r\nC QQ0BB\r\nC QQ0CC\r\n");
  EXPECT_EQ(ReadFile(net.work / "qq0cc.c"), "keep me");
  EXPECT_FALSE(FileExists(net.data / "QQ0CC.C"));

  // Only an upper-case "C" as the last word asks for a script; none after a no-route report.
  struct NoScript {
    std::vector<std::string> args;
    const char* file;
  };
  // The runs share the work directory with the script written above, so no case may have QQ0CC as
  // its destination: QQ0CC.C already exists. QQ0EE has no link in this network and stands for the
  // no-route answer, QQ9ZZ for the unknown call.
  const std::vector<NoScript> cases = {
      {{"QQ0AA", "QQ0BB", "c"}, "QQ0BB.C"},
      {{"QQ0AA", "QQ0BB", "C", "QQ0EE"}, "QQ0BB.C"},
      {{"QQ0AA", "QQ0EE", "C"}, "QQ0EE.C"},
      {{"QQ0AA", "QQ9ZZ", "C"}, "QQ9ZZ.C"},
  };
  for (const NoScript& c : cases) {
    RunResult n = net.Watch(c.args);
    EXPECT_EQ(n.status, 0);
    EXPECT_FALSE(FileExists(net.work / c.file)) << c.file;
  }
}

// In a prefix run every route report asks for its own script, named after its destination.
TEST(HopwatchRoute, PrefixRunWritesAScriptPerRoute) {
  // QQ3A1 is both a destination and a stop on the way to QQ3A2, so the second script must hold the
  // full route and not just the last hop. QQ3B1 can be reached but does not match the prefix, so
  // it gets neither report nor script.
  RouteNet net(
      St("QQ0AA", "JN48QM") + St("QQ3A1", "JN48QM") + St("QQ3A2", "JN48QM") + St("QQ3B1", "JN48QM"),
      Ln("QQ0AA", "QQ3A1", "OK", kWire) + Ln("QQ3A1", "QQ3A2", "OK", kWire) +
          Ln("QQ0AA", "QQ3B1", "OK", kWire));
  RunResult r = net.Watch({"QQ0AA", "qq3a", "C"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, net.Lead() + PrefixReport("QQ3A1") +
                       "Route von QQ0AA nach QQ3A2\n\n\n"
                       "QQ0AA <---> QQ3A1 <---> QQ3A2\n\n"
                       "Qualit\x84t: 99% - Linkl\x84nge nicht bestimmbar - Entfernung nicht "
                       "bestimmbar\n\n\n");
  EXPECT_EQ(ReadFile(net.work / "QQ3A1.C"), "\xFE C QQ0AA\r\nC QQ3A1\r\n");
  EXPECT_EQ(ReadFile(net.work / "QQ3A2.C"), "\xFE C QQ0AA\r\nC QQ3A1\r\nC QQ3A2\r\n");
  EXPECT_FALSE(FileExists(net.work / "QQ3B1.C"));
}

// These calls contain a slash or backslash or begin with a dot. The route is still reported in
// full and the status stays 0; a message takes the place of the script.
TEST(HopwatchRoute, ConnectScriptWithUnsafeNameIsNotWritten) {
  for (const std::string call : {"QQ0X/P", "QQ0\\X", ".QQ0X", "..", "QQ0X/../P"}) {
    // Puts the two stations in ascending order: '.' sorts before 'Q', so ".QQ0X" and ".." go ahead
    // of QQ0AA, while "QQ0X/P" goes after it.
    std::string stations = call < std::string("QQ0AA") ? St(call, "JN48QM") + St("QQ0AA", "JN48QM")
                                                       : St("QQ0AA", "JN48QM") + St(call, "JN48QM");
    RouteNet net(stations, Ln("QQ0AA", call, "OK", kWire));
    // Without this directory, opening QQ0X/P.C would fail by itself, and the missing file would
    // prove nothing about the name check.
    mkdir((net.work / "QQ0X").c_str(), 0755);
    RunResult r = net.Watch({"QQ0AA", call, "C"});
    EXPECT_EQ(r.status, 0) << call;
    EXPECT_EQ(r.out, net.Lead() + "Route von QQ0AA nach " + call + "\n\n\nQQ0AA <---> " + call +
                         "\n\n"
                         "Qualit\x84t: 100% - Linkl\x84nge nicht bestimmbar - Entfernung nicht "
                         "bestimmbar\n"
                         "Connect-Script nicht geschrieben: ung\x81ltiger Dateiname\n\n")
        << call;
    EXPECT_FALSE(FileExists(net.work / "QQ0X/P.C")) << call;
    // This is where the name "QQ0X/../P" with .C added would lead.
    EXPECT_FALSE(FileExists(net.work / "P.C")) << call;
    EXPECT_FALSE(FileExists(net.work / (call + ".C"))) << call;
  }
}

TEST(HopwatchRoute, ConnectScriptWriteErrorIsARuntimeError) {
  RouteNet net(Stations(), Ln("QQ0AA", "QQ0BB"));
  // A directory under the script's name makes writing fail. ASSERT is used because without the
  // directory the script would simply be written and the rest of the test would be meaningless.
  ASSERT_EQ(mkdir((net.work / "QQ0BB.C").c_str(), 0755), 0);  // cannot be replaced
  RunResult r = net.Watch({"QQ0AA", "QQ0BB", "C"});
  EXPECT_EQ(r.status, 21);  // EISDIR
  // Ends in a single line feed: the script is written after the last report line and before the
  // closing empty line, so the error cuts in between.
  std::string report =
      "Route von QQ0AA nach QQ0BB\n\n\n"
      "QQ0AA <9600> QQ0BB\n\n"
      "Qualit\x84t: 98% - Linkl\x84nge nicht bestimmbar - Entfernung nicht bestimmbar\n";
  std::string lead = net.Lead();
  // Must stop the test if the output is too short, because substr throws when its start lies
  // beyond the end of the string.
  ASSERT_GE(r.out.size(), lead.size() + report.size());
  EXPECT_EQ(r.out.substr(0, lead.size() + report.size()), lead + report);
  // rfind with position 0 matches at the start only, so this checks how the rest of the output
  // begins and leaves the remaining error text open.
  EXPECT_EQ(r.out.substr(lead.size() + report.size()).rfind("Runtime error 21", 0), 0u) << r.out;
}

}  // namespace
}  // namespace hop::test
