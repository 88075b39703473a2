// The route report in-process: link symbols, and the remote messages as a recording host
// receives them. The console forms are checked end to end in tests/hopwatch_route_test.cc.
#include "viewer/route/route_report.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "viewer/core/fast_file.h"
#include "viewer/core/viewer_testing.h"

namespace hop {
namespace {

using test::DataDirFixture;
using test::FastFileBytes;
using test::HandOver;
using test::Station;
using test::TestViewer;

// Checks ShowRouteLink, StationCall and ComputeRoute on small hand-made networks. LinkTableOf
// turns each connection into two directed link records, and Network writes stations and links as
// fast-file bytes and loads them through LoadFastFile. A test then sets the exclusions and the
// request on t.v before it calls ComputeRoute. With remote false the result is read from
// t.console, with remote true from the messages collected in t.host. Both collect output across
// calls, so a test that reuses one Network has to clear them itself.
struct Connection {
  int a, b;
  uint8_t status = 0;
  int32_t baud = 9600;
  uint8_t weight = 6;
};

// Both directions of every connection, by From, with the ToType of the far end.
std::vector<LinkRecord> LinkTableOf(const std::vector<StationRecord>& stations,
                                    const std::vector<Connection>& connections) {
  std::vector<LinkRecord> links;
  for (const Connection& c : connections) {
    for (auto [from, to] : {std::pair{c.a, c.b}, std::pair{c.b, c.a}}) {
      LinkRecord r = test::Link(from, to, c.status, c.baud);
      r.Weight = c.weight;
      // Station numbers start at 1 and the vector at 0, so station 3 is stations[2]. The search
      // reads ToType from the link record to decide whether the far end relays, so a wrong value
      // here would change the routes.
      r.ToType = stations[to - 1].Type;
      links.push_back(r);
    }
  }
  // The search follows one unbroken run of records with the same From, so they must be grouped.
  // The stable sort keeps parallel links in the order the test wrote them, which decides the
  // record that ShowRouteLink finds first.
  std::stable_sort(links.begin(), links.end(),
                   [](const LinkRecord& x, const LinkRecord& y) { return x.From < y.From; });
  return links;
}

// d is declared before t because t is constructed from it, and members are initialised in
// declaration order.
struct Network {
  Network(const std::vector<StationRecord>& stations, const std::vector<Connection>& connections,
          bool remote)
      : d(FastFileBytes(stations, LinkTableOf(stations, connections))), t(d, 1 << 30, remote) {
    EXPECT_TRUE(LoadFastFile(t.v));
    // Items are read from index 3 on, so a count of 2 means an empty list and the first exclusion
    // lands at 3.
    t.v.route.NotVia.EntryCount = 2;
  }
  void Request(int start, int destination) {
    t.v.route.RouteStart = static_cast<int16_t>(start);
    t.v.route.RouteDestination = static_cast<int16_t>(destination);
  }
  // The count is raised before it serves as index. Station and link items share this counter, so
  // each index carries one or the other.
  void ExcludeStation(int s) {
    int j = ++t.v.route.NotVia.EntryCount;
    t.v.route.NotVia.ExcludedStation[j] = static_cast<int16_t>(s);
  }
  void ExcludeLink(int a, int b) {
    int j = ++t.v.route.NotVia.EntryCount;
    t.v.route.NotVia.LinkEndA[j] = static_cast<int16_t>(a);
    t.v.route.NotVia.LinkEndB[j] = static_cast<int16_t>(b);
  }
  DataDirFixture d;
  TestViewer t;
};

// The second field is false just for text that ends in '\r'. Empty text gives true, and testing
// for it first keeps back() from being called on an empty string.
HandOver Text(const std::string& text) { return {text, text.empty() || text.back() != '\r', 0}; }

TEST(ShowRouteLink, SymbolsAndQuality) {
  struct Case {
    uint8_t status;
    int32_t baud;
    uint8_t weight;
    const char* symbol;
    double quality;
  };
  // The expected quality is 100 * (255 - weight) / 255 in every row, whatever the status: weight
  // 51 leaves 204 / 255, which is 80. Status 6 and 200 stand for values without a symbol of their
  // own.
  const std::vector<Case> cases = {
      {0, 1200, 26, " <1200> ", 100.0 * 229 / 255},
      {1, 1200, 255, " <>-X-<> ", 0},
      {2, 9600, 6, " (9600) ", 100.0 * 249 / 255},
      {3, 9600, 255, " <>-X-<> ", 0},
      {4, 0, 1, " <---> ", 100.0 * 254 / 255},
      {5, -300, 51, " (-300) ", 80},
      {6, 1200, 0, " < ??? > ", 100},
      {200, 1200, 0, " < ??? > ", 100},
  };
  for (const Case& c : cases) {
    std::vector<StationRecord> stations = {Station("QQ0AA"), Station("QQ0BB")};
    Network n(stations, {{1, 2, c.status, c.baud, c.weight}}, false);
    double quality = 100;
    ShowRouteLink(n.t.v, 1, 2, quality);
    // The cast makes a failure print the status as a number, since a uint8_t would be streamed as
    // a character.
    EXPECT_EQ(n.t.console.data, c.symbol) << int(c.status);
    EXPECT_DOUBLE_EQ(quality, c.quality) << int(c.status);
  }
}

TEST(ShowRouteLink, FirstMatchingRecordOrNothing) {
  std::vector<StationRecord> stations = {Station("QQ0AA"), Station("QQ0BB"), Station("QQ0CC")};
  // Two connections 1-2: the first record from 1 to 2 gives the symbol.
  Network n(stations, {{1, 3, 4, 0, 1}, {1, 2, 0, 1200, 26}, {1, 2, 2, 9600, 6}}, false);
  struct Case {
    int a, b;
    const char* symbol;
  };
  // The reverse pair 2-1 also gives 1200, because the sort kept that connection ahead of the 9600
  // one. The last three rows use station numbers outside 1..3 and expect no output.
  const std::vector<Case> cases = {
      {1, 2, " <1200> "}, {2, 1, " <1200> "}, {1, 3, " <---> "}, {2, 3, ""},  // no such link
      {3, 3, ""},         {0, 1, ""},         {4, 1, ""},        {-1, 2, ""},
  };
  for (const Case& c : cases) {
    n.t.console.data.clear();
    // Starting at 50 shows that a missing link leaves the caller's quality alone, neither reset to
    // 100 nor set to 0.
    double quality = 50;
    ShowRouteLink(n.t.v, c.a, c.b, quality);
    EXPECT_EQ(n.t.console.data, c.symbol) << c.a << "-" << c.b;
    if (std::string(c.symbol).empty()) {
      EXPECT_EQ(quality, 50);
    }
  }
}

TEST(StationCall, CutBeforeTheFirstBlank) {
  // The second call has nine characters and no blank to cut at, so it must come back whole.
  // Numbers 0 and 3 lie just outside the two stations and give an empty call.
  Network n({Station("QQ0AA"), Station("QQ0LONGCL")}, {}, false);
  EXPECT_EQ(StationCall(n.t.v, 1), "QQ0AA");
  EXPECT_EQ(StationCall(n.t.v, 2), "QQ0LONGCL");
  EXPECT_EQ(StationCall(n.t.v, 0), "");
  EXPECT_EQ(StationCall(n.t.v, 3), "");
}

// Stations of the remote tests: 1 and 2 share a locator, 3 is 527 km away at 31 degrees.
std::vector<StationRecord> RemoteStations() {
  return {Station("QQ0AA", "JN48QM"), Station("QQ0BB", "JN48QM"), Station("QQ0CC", "JO62QM"),
          Station("QQ0DD", "JN48QM"), Station("QQ0EE", "JN48QM")};
}

TEST(ComputeRouteRemote, RouteReportInThreeMessages) {
  Network n(RemoteStations(),
            {{1, 2, 0, 1200, 26}, {2, 3, 0, 9600, 6}, {1, 4, 0, 9600, 1}, {4, 3, 0, 9600, 1}},
            true);
  // Without this the route would go through station 4, whose links cost 1 + 1 = 2 against 26 + 6 =
  // 32 through station 2. The excluded link 1-5 does not exist; it changes no route but is still
  // listed in the message.
  n.ExcludeStation(4);
  n.ExcludeLink(1, 5);
  n.t.v.args = {"QQ0AA", "QQ0CC", "C"};  // "C" asks for no script in remote mode
  n.t.v.out.OutputBuffer = "\rleft over";
  n.Request(1, 3);
  ComputeRoute(n.t.v);
  // The quality is the product of both links, 229/255 * 249/255 = 0.877, shown as 88%. Stations 1
  // and 2 share a locator, so the link length is the 527 km of the second hop alone.
  std::vector<HandOver> expected = {
      Text("\rRoute von QQ0AA nach QQ0CC\rnicht via QQ0DD; QQ0AA - QQ0EE; \r"),
      Text("\rQQ0AA <1200> QQ0BB <9600> QQ0CC\r\r"),
      Text("Qualit\x84t: 88% - Linkl\x84nge 527 km - Entfernung 527 km - Richtung 31\xF8\r"),
  };
  EXPECT_EQ(n.t.host.got, expected);
  EXPECT_EQ(n.t.console.data, "");
  EXPECT_EQ(n.t.v.out.OutputBuffer, "");
  EXPECT_FALSE(test::FileExists("QQ0CC.C"));
}

TEST(ComputeRouteRemote, LongRouteSentLineByLine) {
  std::vector<StationRecord> stations;
  std::vector<Connection> connections;
  for (int i = 1; i <= 12; ++i) {
    stations.push_back(Station("QQ" + std::to_string(i / 10) + std::to_string(i % 10), "JN48QM"));
    if (i > 1) connections.push_back({i - 1, i, 4, 0, 1});
  }
  Network n(stations, connections, true);
  n.Request(1, 12);
  ComputeRoute(n.t.v);
  // Twelve stations fill lines of five, five and two. Eleven links of weight 1 leave (254/255)^11
  // = 0.958, shown as 96%. The stations share one locator, and neither length nor distance is
  // given.
  std::vector<HandOver> expected = {
      Text("\rRoute von QQ01 nach QQ12\r"),
      Text("\rQQ01 <---> QQ02 <---> QQ03 <---> QQ04 <---> QQ05 <---> \r"),
      Text("QQ06 <---> QQ07 <---> QQ08 <---> QQ09 <---> QQ10 <---> \r"),
      Text("QQ11 <---> QQ12\r\r"),
      Text("Qualit\x84t: 96% - Linkl\x84nge nicht bestimmbar - Entfernung nicht bestimmbar\r"),
  };
  EXPECT_EQ(n.t.host.got, expected);
}

TEST(ComputeRouteRemote, NoRouteAndNotFound) {
  struct Case {
    const char* name;
    int start, destination;
    bool items;
    std::string message;
  };
  // Station 5 has no links in the network below. When both ends are unknown the start is the one
  // reported, and an unknown end leaves out the list of excluded items.
  const std::vector<Case> cases = {
      {"no route", 1, 5, false, "\rRoute von QQ0AA nach QQ0EE\r\rKein Connect m\x94glich"},
      {"no route with items", 1, 5, true,
       "\rRoute von QQ0AA nach QQ0EE\r\rnicht via QQ0DD; QQ0BB - QQ0CC; \r\rKein Connect "
       "m\x94glich"},
      {"start is destination", 2, 2, false,
       "\rRoute von QQ0BB nach QQ0BB\r\rKein Connect m\x94glich"},
      {"start unknown", 0, 3, false, "\rStart-Call nicht gefunden - Kein Connect m\x94glich"},
      {"destination unknown", 3, 0, true, "\rZiel-Call nicht gefunden - Kein Connect m\x94glich"},
      {"both unknown", 0, 0, false, "\rStart-Call nicht gefunden - Kein Connect m\x94glich"},
  };
  for (const Case& c : cases) {
    Network n(RemoteStations(), {{1, 2}, {2, 3}}, true);
    if (c.items) {
      n.ExcludeStation(4);
      n.ExcludeLink(2, 3);
    }
    n.t.v.out.OutputBuffer = "pending";
    n.Request(c.start, c.destination);
    ComputeRoute(n.t.v);
    // Comparing the whole vector also proves that a single message was sent and that the pending
    // text did not get into it.
    EXPECT_EQ(n.t.host.got, std::vector<HandOver>{Text(c.message)}) << c.name;
  }
}

TEST(ComputeRouteRemote, LongNotViaListIsCutAt255) {
  Network n(RemoteStations(), {{1, 2}, {2, 3}}, true);
  for (int k = 0; k < 30; ++k) n.ExcludeLink(4, 5);  // 30 x "QQ0DD - QQ0EE; " = 450 characters
  n.Request(1, 3);
  ComputeRoute(n.t.v);
  ASSERT_EQ(n.t.host.got.size(), 3u);
  std::string first = n.t.host.got[0].text;
  // The heading and "nicht via " take 38 characters, which leaves 217 for the items: 14 whole ones
  // of 15 characters and 7 characters of the next.
  EXPECT_EQ(first.size(), 255u);
  EXPECT_EQ(first.substr(0, 38), "\rRoute von QQ0AA nach QQ0CC\rnicht via ");
  EXPECT_EQ(n.t.host.got[1].text, "\rQQ0AA <9600> QQ0BB <9600> QQ0CC\r\r");
}

TEST(ComputeRoute, ThirtyStationsAreTooMany) {
  // A chain of 29 stations is reported; one of 30 is "Kein Connect möglich".
  for (int length : {29, 30}) {
    std::vector<StationRecord> stations;
    std::vector<Connection> connections;
    for (int i = 1; i <= length; ++i) {
      stations.push_back(Station("QQ" + std::to_string(i / 10) + std::to_string(i % 10)));
      if (i > 1) connections.push_back({i - 1, i, 4, 0, 1});
    }
    Network n(stations, connections, true);
    n.Request(1, length);
    ComputeRoute(n.t.v);
    // The search itself finds both chains, so RouteLength is 30 even where the report refuses the
    // route.
    EXPECT_EQ(n.t.v.result.RouteLength, length);
    if (length == 29) {
      // One heading, six route lines (five of five stations and one of four) and one quality line.
      EXPECT_EQ(n.t.host.got.size(), 1u + 6u + 1u);
    } else {
      EXPECT_EQ(n.t.host.got, std::vector<HandOver>{
                                  Text("\rRoute von QQ01 nach QQ30\r\rKein Connect m\x94glich")});
    }
  }
}

}  // namespace
}  // namespace hop
