/*
 * Tests the search for weak points and the text made from it. Small networks with known answers
 * come first, then random ones compared with a slow count of the parts after taking out each
 * station and link in turn, then a very long chain. The text is compared whole, in code page 437.
 * The tests build their networks with Network, where stations and links are known by their index.
 */
#include "map/weak_points.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>

namespace hop {
namespace {

// Only the ends of the links vary; the other fields are the same throughout. The calls rise with
// the index up to QQ99, so in the small networks a tie broken by call falls in index order.
MapNetwork Network(int stations, const std::vector<std::pair<int, int>>& links) {
  MapNetwork n;
  for (int i = 0; i < stations; ++i) {
    char call[16];
    std::snprintf(call, sizeof call, "QQ%02d", i);
    MapStation s;
    s.call = call;
    n.stations.push_back(s);
  }
  for (auto [a, b] : links) n.links.push_back(MapLink{a, b, 0, "9501", 9600, 6, std::nullopt});
  return n;
}

// Turns the flags into ascending indices. This checks the flags alone; the order and the cut-off
// counts of criticalList are compared separately.
std::vector<int> CriticalStations(const WeakPoints& w) {
  std::vector<int> out;
  for (size_t i = 0; i < w.critical.size(); ++i)
    if (w.critical[i]) out.push_back(static_cast<int>(i));
  return out;
}
std::vector<int> Bridges(const WeakPoints& w) {
  std::vector<int> out;
  for (size_t i = 0; i < w.bridge.size(); ++i)
    if (w.bridge[i]) out.push_back(static_cast<int>(i));
  return out;
}
// Keeps the order of the parts, so a comparison with a list also checks that the largest comes
// first.
std::vector<size_t> Sizes(const WeakPoints& w) {
  std::vector<size_t> out;
  for (const auto& c : w.components) out.push_back(c.size());
  return out;
}

TEST(FindWeakPoints, NetworksWhoseWeakPointsAreKnown) {
  struct Case {
    const char* what;
    int stations;
    std::vector<std::pair<int, int>> links;
    std::vector<int> critical;
    std::vector<int> bridges;  // link indices
    std::vector<size_t> parts;
    // Pairs of station and cut-off count. In the chain of five, losing station 2 leaves 2 and 2,
    // so 2 are cut off; losing 1 or 3 leaves 1 and 3, so 1 is, and the tie goes by call. In the
    // joined rings, losing 2 leaves 3 and 4, which cuts off 3.
    std::vector<std::pair<int, int>> criticalCutOff;  // in the text's order
  } cases[] = {
      {"chain of five",
       5,
       {{0, 1}, {1, 2}, {2, 3}, {3, 4}},
       {1, 2, 3},
       {0, 1, 2, 3},
       {5},
       {{2, 2}, {1, 1}, {3, 1}}},
      {"ring of five", 5, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 0}}, {}, {}, {5}, {}},
      {"two rings of four joined by one link",
       8,
       {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}, {2, 5}},
       {2, 5},
       {8},
       {8},
       {{2, 3}, {5, 3}}},
      {"star with four rays",
       5,
       {{0, 1}, {0, 2}, {0, 3}, {0, 4}},
       {0},
       {0, 1, 2, 3},
       {5},
       {{0, 3}}},
      {"two stations twice connected, one hanging on",
       3,
       {{0, 1}, {1, 0}, {1, 2}},
       {1},
       {2},
       {3},
       {{1, 1}}},
      {"a link of a station to itself, an isolated station and a pair",
       5,
       {{0, 0}, {1, 2}, {3, 4}, {4, 3}},
       {},
       {1},
       {2, 2, 1},
       {}},
      {"no stations", 0, {}, {}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapNetwork n = Network(c.stations, c.links);
    WeakPoints w = FindWeakPoints(n);
    EXPECT_EQ(CriticalStations(w), c.critical);
    EXPECT_EQ(Bridges(w), c.bridges);
    EXPECT_EQ(Sizes(w), c.parts);
    std::vector<std::pair<int, int>> listed;
    for (const CriticalStation& s : w.criticalList) listed.push_back({s.station, s.cutOff});
    EXPECT_EQ(listed, c.criticalCutOff);
  }
}

// The graph's parts without one station or one link, by a plain search.
struct Pieces {
  // Also the number the next part gets, so that of[s] indexes size.
  int count = 0;
  std::vector<int> of;  // per station, -1 for the one left out
  std::vector<int> size;
};
// Pass -1 to leave out nothing. Each station not yet reached starts a new part, and all links are
// scanned for every station visited: slow, but it shares nothing with the search under test.
Pieces CountPieces(const MapNetwork& n, int withoutStation, int withoutLink) {
  Pieces p;
  p.of.assign(n.stations.size(), -1);
  for (size_t s = 0; s < n.stations.size(); ++s) {
    if (static_cast<int>(s) == withoutStation || p.of[s] >= 0) continue;
    std::vector<int> todo = {static_cast<int>(s)};
    // A station is marked when it is put on the list, not when taken off, so it gets there once
    // and is counted once.
    p.of[s] = p.count;
    p.size.push_back(0);
    while (!todo.empty()) {
      int v = todo.back();
      todo.pop_back();
      ++p.size.back();
      for (size_t i = 0; i < n.links.size(); ++i) {
        if (static_cast<int>(i) == withoutLink) continue;
        const MapLink& l = n.links[i];
        // The link's other end, or -1 if it does not touch v. A link from v to itself gives v,
        // which is already marked and so skipped.
        int w = l.a == v ? l.b : l.b == v ? l.a : -1;
        if (w < 0 || w == withoutStation || p.of[w] >= 0) continue;
        p.of[w] = p.count;
        todo.push_back(w);
      }
    }
    ++p.count;
  }
  return p;
}

TEST(FindWeakPoints, AgreesWithRemovingEachStationAndLinkInTurn) {
  // The fixed seed gives the same networks on every run, so a failing round can be repeated.
  std::mt19937 random(4711);
  for (int round = 0; round < 300; ++round) {
    int stations = 1 + static_cast<int>(random() % 14);
    // From none up to twice as many links as stations. The ends are drawn independently, so
    // parallel links and links of a station to itself occur too.
    int linkCount = static_cast<int>(random() % (2 * stations + 1));
    std::vector<std::pair<int, int>> links;
    for (int i = 0; i < linkCount; ++i)
      links.push_back(
          {static_cast<int>(random() % stations), static_cast<int>(random() % stations)});
    MapNetwork n = Network(stations, links);
    WeakPoints w = FindWeakPoints(n);
    SCOPED_TRACE("round " + std::to_string(round));
    Pieces whole = CountPieces(n, -1, -1);
    std::multiset<int> sizes(whole.size.begin(), whole.size.end());
    std::vector<size_t> found = Sizes(w);
    // Compared without order, since CountPieces numbers the parts by first station and
    // FindWeakPoints by size.
    EXPECT_EQ(std::multiset<int>(found.begin(), found.end()), sizes);
    // The part numbers may differ between the two, so what is compared is whether each pair of
    // stations shares a part.
    for (int a = 0; a < stations; ++a)
      for (int b = 0; b < stations; ++b)
        EXPECT_EQ(whole.of[a] == whole.of[b], w.componentOf[a] == w.componentOf[b]);
    std::vector<std::pair<int, int>> critical;
    for (int s = 0; s < stations; ++s) {
      Pieces without = CountPieces(n, s, -1);
      // A station is critical only if the count grows. Losing the end of a chain leaves it the
      // same, and losing an isolated station lowers it.
      if (without.count <= whole.count) continue;
      int total = whole.size[whole.of[s]], largest = 0;
      for (int v = 0; v < stations; ++v)
        if (v != s && whole.of[v] == whole.of[s])
          largest = std::max(largest, without.size[without.of[v]]);
      // The station itself does not count as cut off. For the centre of a star with four rays the
      // total is 5 and the largest rest 1, which gives 5 - 1 - 1 = 3.
      critical.push_back({s, total - 1 - largest});
    }
    std::vector<std::pair<int, int>> listed;
    for (const CriticalStation& c : w.criticalList) listed.push_back({c.station, c.cutOff});
    // The expected list was built in station order, so the found one is sorted to match; its own
    // order is checked at the end of the round.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, critical);
    std::vector<std::pair<int, int>> bridges;
    for (size_t l = 0; l < n.links.size(); ++l) {
      Pieces without = CountPieces(n, -1, static_cast<int>(l));
      if (without.count <= whole.count) continue;
      // The count grew, so the two ends now lie in different parts, and the smaller one is the
      // side cut off.
      int a = without.size[without.of[n.links[l].a]], b = without.size[without.of[n.links[l].b]];
      bridges.push_back({static_cast<int>(l), std::min(a, b)});
    }
    std::vector<std::pair<int, int>> listedBridges;
    for (const Bridge& b : w.bridgeList) listedBridges.push_back({b.link, b.cutOff});
    std::sort(listedBridges.begin(), listedBridges.end());
    EXPECT_EQ(listedBridges, bridges);
    // Checks only that the counts never rise; the order among equal counts is left to the tests
    // with fixed networks.
    for (size_t i = 1; i < w.criticalList.size(); ++i)
      EXPECT_GE(w.criticalList[i - 1].cutOff, w.criticalList[i].cutOff);
    for (size_t i = 1; i < w.bridgeList.size(); ++i)
      EXPECT_GE(w.bridgeList[i - 1].cutOff, w.bridgeList[i].cutOff);
  }
}

// A long chain: the search keeps its own stack, so depth is no limit.
TEST(FindWeakPoints, LongChain) {
  std::vector<std::pair<int, int>> links;
  const int count = 100000;
  for (int i = 1; i < count; ++i) links.push_back({i - 1, i});
  MapNetwork n = Network(count, links);
  WeakPoints w = FindWeakPoints(n);
  // All stations but the two ends are critical, and every link is a bridge.
  EXPECT_EQ(w.criticalList.size(), static_cast<size_t>(count - 2));
  EXPECT_EQ(w.bridgeList.size(), static_cast<size_t>(count - 1));
  // Station 49999 has 49999 stations before it and 50000 after it. No station of the chain cuts
  // off more.
  EXPECT_EQ(w.criticalList.front().cutOff, count / 2 - 1);
}

TEST(WeakPointsText, PartsCriticalStationsAndBridges) {
  // A ring QQ00..QQ03 with a tail QQ04-QQ05 at QQ02, and a separate pair QQ06-QQ07 and QQ08.
  MapNetwork n = Network(9, {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {2, 4}, {4, 5}, {6, 7}});
  // Losing QQ02 leaves three stations of the ring and the two of the tail, so 2 are cut off. The
  // bridges QQ04-QQ05 and QQ06-QQ07 both cut off 1 and follow by call. The literal is split after
  // \x81, the u umlaut, because the c after it would be read as a hex digit.
  EXPECT_EQ(WeakPointsText(n, FindWeakPoints(n)),
            "Schwachstellen des Netzes (9 Stationen, 7 Verbindungen)\n"
            "\n"
            "Teilnetze: 3\n"
            "  1: 6 Stationen\n"
            "  2: 2 Stationen: QQ06, QQ07\n"
            "  3: 1 Station: QQ08\n"
            "\n"
            "Kritische Stationen: 2 (ihr Ausfall trennt Stationen vom Rest ihres Teilnetzes)\n"
            "  QQ02      trennt 2 Stationen ab\n"
            "  QQ04      trennt 1 Station ab\n"
            "\n"
            "Br\x81"
            "cken: 3 (Verbindungen, deren Ausfall ihr Teilnetz teilt)\n"
            "  QQ02      - QQ04      trennt 2 Stationen ab\n"
            "  QQ04      - QQ05      trennt 1 Station ab\n"
            "  QQ06      - QQ07      trennt 1 Station ab\n");
  // With no weak points, each of the two lists gives way to a single sentence.
  MapNetwork ring = Network(3, {{0, 1}, {1, 2}, {2, 0}});
  EXPECT_EQ(WeakPointsText(ring, FindWeakPoints(ring)),
            "Schwachstellen des Netzes (3 Stationen, 3 Verbindungen)\n"
            "\n"
            "Teilnetze: 1\n"
            "  1: 3 Stationen\n"
            "\n"
            "Keine kritischen Stationen.\n"
            "\n"
            "Keine Br\x81"
            "cken.\n");
}

// The calls of a part other than the first are named when it holds at most ten stations: a
// part of exactly ten is named, one of eleven is not. Rings, so that nothing else is listed.
TEST(WeakPointsText, CallsOfAPartAreNamedUpToTenStations) {
  std::vector<std::pair<int, int>> links;
  int first = 0;
  for (int size : {12, 11, 10}) {
    // The modulo closes each ring on its first station. The rings take consecutive indices, so the
    // one of ten starts at 12 + 11 = 23 and ends at 32.
    for (int k = 0; k < size; ++k) links.push_back({first + k, first + (k + 1) % size});
    first += size;
  }
  MapNetwork n = Network(33, links);
  EXPECT_EQ(WeakPointsText(n, FindWeakPoints(n)),
            "Schwachstellen des Netzes (33 Stationen, 33 Verbindungen)\n"
            "\n"
            "Teilnetze: 3\n"
            "  1: 12 Stationen\n"
            "  2: 11 Stationen\n"
            "  3: 10 Stationen: QQ23, QQ24, QQ25, QQ26, QQ27, QQ28, QQ29, QQ30, QQ31, QQ32\n"
            "\n"
            "Keine kritischen Stationen.\n"
            "\n"
            "Keine Br\x81"
            "cken.\n");
}

}  // namespace
}  // namespace hop
