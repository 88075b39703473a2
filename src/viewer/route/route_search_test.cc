// FindRoute against hand-made networks and against a plain shortest-path computation.
#include "viewer/route/route_search.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <set>

#include "viewer/route/route_test_net.h"

namespace hop {
namespace {

using test::ChainNet;
using test::LoadTestNet;
using test::TestLink;
using test::TestNet;

// Runs FindRoute on networks that LoadTestNet puts straight into a Viewer's tables, without files.
// The hand-made tests fix the rules for ties, relaying types, the cost limit, exclusions and
// damaged tables. The random tests compare against two separate computations: ListWalkRoute must
// give the identical path, ties included, while Reference gives the smallest total, against which
// the cost and validity of the path are checked. Loading replaces v.fast but leaves v.route, so
// exclusions outlast a reload of the same Fixture.
struct Fixture {
  // Declared before v, which is constructed with it.
  MemoryBudget budget{1 << 30};
  Viewer v{DataFiles{}, budget, OutputChannel(nullptr, nullptr)};

  std::vector<int> Route(int start, int destination) {
    FindRoute(v, start, destination);
    // This must come before the copy: 999 is no path length, and a failed search leaves RoutePath
    // as the previous search set it.
    if (v.result.RouteLength == kNoRoute) return {};
    // Place 0 of RoutePath is unused. With RouteLength 3 and RoutePath {0, 1, 4, 3} the result is
    // {1, 4, 3}.
    return std::vector<int>(v.result.RoutePath.begin() + 1,
                            v.result.RoutePath.begin() + 1 + v.result.RouteLength);
  }
  void ExcludeStation(int s) {
    int j = ++v.route.NotVia.EntryCount;
    v.route.NotVia.ExcludedStation[j] = static_cast<int16_t>(s);
  }
  void ExcludeLink(int a, int b) {
    int j = ++v.route.NotVia.EntryCount;
    v.route.NotVia.LinkEndA[j] = static_cast<int16_t>(a);
    v.route.NotVia.LinkEndB[j] = static_cast<int16_t>(b);
  }
  // IsBlocked reads items from index 3, so a count of 2 is the empty list that the Exclude methods
  // extend.
  Fixture() { v.route.NotVia.EntryCount = 2; }
};

using Path = std::vector<int>;

TEST(FindRoute, EqualCostsGoToTheStationInsertedLast) {
  // A=1 reaches B=2 and then D=4; B-C and D-C; all weight 10. D is at the head of the list.
  Fixture f;
  TestNet net;
  net.types = {0, 0, 0, 0, 0};
  // Stations 2 and 4 both enter at cost 10, 4 as the later one, so 4 is taken first and gives
  // station 3 the cost 20. When 2 then offers 20 as well it is not smaller, and the predecessor
  // stays 4.
  net.links = {{1, 2, 10}, {1, 4, 10}, {2, 3, 10}, {4, 3, 10}};
  LoadTestNet(f.v, net);
  EXPECT_EQ(f.Route(1, 3), (Path{1, 4, 3}));
  // The same with the table order of A's links swapped: now B is inserted last.
  net.links = {{1, 4, 10}, {1, 2, 10}, {2, 3, 10}, {4, 3, 10}};
  LoadTestNet(f.v, net);
  EXPECT_EQ(f.Route(1, 3), (Path{1, 2, 3}));
}

TEST(FindRoute, SimpleNetworks) {
  struct Case {
    const char* name;
    std::vector<int> types;
    std::vector<TestLink> links;
    int start, destination;
    Path expected;  // empty: no route
  };
  // The type test looks at the far end of a link and exempts the destination, so a route may start
  // or end at a station that does not relay. Weight 255 is an ordinary cost here: 255 + 1 is far
  // below the limit. The self loop offers the start a cost of 0, which is not smaller than the 0
  // it has.
  const std::vector<Case> cases = {
      {"direct link", {0, 0, 0}, {{1, 2, 5}}, 1, 2, {1, 2}},
      {"start is destination", {0, 0, 0}, {{1, 2, 5}}, 1, 1, {}},
      {"start without links", {0, 0, 0, 0}, {{2, 3, 5}}, 1, 3, {}},
      {"cheaper detour wins", {0, 0, 0, 0}, {{1, 3, 30}, {1, 2, 10}, {2, 3, 10}}, 1, 3, {1, 2, 3}},
      {"mailbox never crossed", {0, 0, 1, 0}, {{1, 2, 1}, {2, 3, 1}}, 1, 3, {}},
      {"mailbox in the middle, digi detour",
       {0, 0, 1, 0, 0},
       {{1, 2, 1}, {2, 3, 1}, {1, 4, 100}, {4, 3, 100}},
       1,
       3,
       {1, 4, 3}},
      {"route ends at a mailbox", {0, 0, 0, 1}, {{1, 2, 1}, {2, 3, 1}}, 1, 3, {1, 2, 3}},
      {"route starts at a mailbox", {0, 1, 0, 0}, {{1, 2, 1}, {2, 3, 1}}, 1, 3, {1, 2, 3}},
      {"link-digi, gateway and TCP/IP relay",
       {0, 0, 2, 3, 6, 7},
       {{1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {4, 5, 1}},
       1,
       5,
       {1, 2, 3, 4, 5}},
      {"cluster, weather, unknown do not relay",
       {0, 0, 4, 0, 5, 0, 7, 0, 15, 0},
       {{1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {4, 5, 1}, {5, 6, 1}, {6, 7, 1}, {7, 8, 1}, {8, 9, 1}},
       1,
       3,
       {}},
      {"weight 255 used when nothing else",
       {0, 0, 0, 0},
       {{1, 2, 255}, {2, 3, 1}},
       1,
       3,
       {1, 2, 3}},
      {"weight 0 links", {0, 0, 0, 0}, {{1, 2, 0}, {2, 3, 0}}, 1, 3, {1, 2, 3}},
      {"self loop ignored", {0, 0, 0}, {{1, 1, 0}, {1, 2, 3}}, 1, 2, {1, 2}},
  };
  for (const Case& c : cases) {
    Fixture f;
    TestNet net;
    net.types = c.types;
    net.links = c.links;
    LoadTestNet(f.v, net);
    EXPECT_EQ(f.Route(c.start, c.destination), c.expected) << c.name;
    if (c.expected.empty()) {
      // Route has already turned kNoRoute into an empty path; this line fixes the number itself.
      EXPECT_EQ(f.v.result.RouteLength, 999) << c.name;
    }
  }
}

TEST(FindRoute, TotalWeightLimit) {
  // Costs of 9999 and more are "not reached": a chain is found only below that total.
  struct Case {
    std::vector<int> weights;
    bool found;
  };
  // A weight is stored in one byte, so 255 is the largest and a chain needs about 40 links to come
  // near the limit.
  std::vector<int> w39(39, 255);  // 9945
  std::vector<int> w40(40, 255);  // 10200
  // 9945 + 53 = 9998 is the largest total still below the starting cost of 9999. One more makes
  // the candidate equal to it, and an equal candidate is skipped.
  std::vector<int> to9998 = w39;
  to9998.push_back(53);
  std::vector<int> to9999 = w39;
  to9999.push_back(54);
  const std::vector<Case> cases = {{w39, true}, {w40, false}, {to9998, true}, {to9999, false}};
  for (const Case& c : cases) {
    Fixture f;
    LoadTestNet(f.v, ChainNet(c.weights));
    // A chain of n links has n + 1 stations, and as there is no other way the route must contain
    // all of them.
    int last = static_cast<int>(c.weights.size()) + 1;
    FindRoute(f.v, 1, last);
    if (c.found) {
      EXPECT_EQ(f.v.result.RouteLength, last) << c.weights.size();
    } else {
      EXPECT_EQ(f.v.result.RouteLength, 999) << c.weights.size();
    }
  }
}

TEST(FindRoute, NotViaItems) {
  // 1-2-3 cheap, 1-4-3 dearer, 1-5-3 dearest.
  TestNet net;
  net.types = {0, 0, 0, 0, 0, 0};
  net.links = {{1, 2, 1}, {2, 3, 1}, {1, 4, 5}, {4, 3, 5}, {1, 5, 50}, {5, 3, 50}};
  struct Case {
    const char* name;
    std::vector<int> stations;
    std::vector<std::pair<int, int>> links;
    int entryCount;  // -1: 2 + items
    Path expected;
  };
  // The three ways cost 2, 10 and 100, so each exclusion moves the route to the next dearer one.
  // The link 3-2 blocks the step from 2 to 3 because links are compared in both directions. The
  // destination is exempt from the type test but not from the exclusions.
  const std::vector<Case> cases = {
      {"nothing excluded", {}, {}, -1, {1, 2, 3}},
      {"station excluded", {2}, {}, -1, {1, 4, 3}},
      {"two stations excluded", {2, 4}, {}, -1, {1, 5, 3}},
      {"link as written", {}, {{1, 2}}, -1, {1, 4, 3}},
      {"link in the other direction", {}, {{3, 2}}, -1, {1, 4, 3}},
      {"link that does not exist", {}, {{1, 3}}, -1, {1, 2, 3}},
      {"destination excluded", {3}, {}, -1, {}},
      {"everything cut", {2, 4}, {{5, 1}}, -1, {}},
      {"entry count 2 ignores entries", {2}, {}, 2, {1, 2, 3}},
      {"entry count 0 ignores entries", {2}, {}, 0, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    Fixture f;
    LoadTestNet(f.v, net);
    for (int s : c.stations) f.ExcludeStation(s);
    for (auto [a, b] : c.links) f.ExcludeLink(a, b);
    // Set after the exclusions, since each of them raises the count. The entries stay in the
    // arrays, and the count alone decides whether they are read.
    if (c.entryCount >= 0) f.v.route.NotVia.EntryCount = static_cast<int16_t>(c.entryCount);
    EXPECT_EQ(f.Route(1, 3), c.expected) << c.name;
  }
}

TEST(FindRoute, DamagedTablesStayInBounds) {
  // Records naming stations outside 1..StationCount, counts larger than the tables, start or
  // destination outside the stations: the search must neither crash nor use them.
  Fixture f;
  TestNet net;
  net.types = {0, 0, 0, 0};
  net.links = {{1, 2, 1}, {2, 3, 1}};
  LoadTestNet(f.v, net);
  std::vector<LinkRecord>& table = f.v.fast.LinkTable;
  // A copy of the record 1 to 2. Each insertion goes to place 1, so the final order of From is -3,
  // 0, 1, 1, 1 and so on. The search must step over the targets -7 and 30000 without ending the
  // run of station 1.
  LinkRecord bad = table[1];
  bad.To = 30000;
  table.insert(table.begin() + 1, bad);
  bad.To = -7;
  table.insert(table.begin() + 1, bad);
  bad.From = 0;
  bad.To = 3;
  table.insert(table.begin() + 1, bad);
  bad.From = -3;
  table.insert(table.begin() + 1, bad);
  // The table now has 10 places and the count says 50; UsableLinkCount limits the search to places
  // 1 to 9.
  f.v.fast.LinkCount = static_cast<int16_t>(table.size() + 40);  // claims more than there is
  EXPECT_EQ(f.Route(1, 3), (Path{1, 2, 3}));
  EXPECT_EQ(f.Route(0, 3), Path{});
  EXPECT_EQ(f.Route(1, 4), Path{});
  EXPECT_EQ(f.Route(-1, 3), Path{});
  // A negative count is taken as 0, which puts every start and destination out of range.
  f.v.fast.StationCount = -5;
  EXPECT_EQ(f.Route(1, 3), Path{});
  f.v.fast.StationCount = 3;
  // An empty table would give -1 usable links, which UsableLinkCount raises to 0.
  f.v.fast.LinkTable.clear();
  EXPECT_EQ(f.Route(1, 3), Path{});
}

TEST(FindRoute, TableIsReusedBetweenSearches) {
  Fixture f;
  LoadTestNet(f.v, ChainNet({1, 2, 3, 4}));
  FindRoute(f.v, 1, 5);
  // Taken after the first search, which allocates the table. The later searches need the same six
  // entries, so the address must not change.
  const RouteSearchEntry* table = f.v.routeSearch.data();
  FindRoute(f.v, 5, 1);
  FindRoute(f.v, 2, 4);
  EXPECT_EQ(f.v.routeSearch.data(), table);
  EXPECT_EQ(f.v.result.RouteLength, 3);
}

// ---- The search against a plain Bellman-Ford computation on random networks ----

struct Reference {
  const TestNet& net;
  const NotViaList& notVia;
  int destination;

  bool Relaying(int type) const { return type == 0 || type == 2 || type == 3 || type == 6; }
  // Tells whether the step from one station to the other is allowed in this direction. The
  // destination may be of any type, but excluding it still blocks the step.
  bool Usable(int from, int to) const {
    for (int j = 3; j <= notVia.EntryCount; ++j) {
      if (notVia.ExcludedStation[j] == to) return false;
      if (notVia.LinkEndA[j] == from && notVia.LinkEndB[j] == to) return false;
      if (notVia.LinkEndB[j] == from && notVia.LinkEndA[j] == to) return false;
    }
    return to == destination || Relaying(net.types[to]);
  }
  // Cheapest usable hop from -> to, or INT_MAX.
  int HopWeight(int from, int to) const {
    int best = INT_MAX;
    for (const TestLink& l : net.links) {
      // A connection works both ways, and parallel ones may exist. The path names stations and not
      // links, so the cheapest match is the one to count.
      bool matches = (l.a == from && l.b == to) || (l.b == from && l.a == to);
      if (matches && Usable(from, to)) best = std::min(best, l.weight);
    }
    return best;
  }
  int Distance(int start) const {
    int n = net.StationCount();
    std::vector<long> dist(n + 1, LONG_MAX);
    dist[start] = 0;
    // A cheapest path has at most n - 1 hops, so n rounds are enough. The limit of 9999 is not
    // applied here; the caller compares against it.
    for (int round = 0; round < n; ++round) {
      for (const TestLink& l : net.links) {
        for (auto [from, to] : {std::pair{l.a, l.b}, std::pair{l.b, l.a}}) {
          // Skipping stations not yet reached also keeps a weight from being added to LONG_MAX,
          // which would overflow.
          if (dist[from] == LONG_MAX || !Usable(from, to)) continue;
          dist[to] = std::min(dist[to], dist[from] + l.weight);
        }
      }
    }
    return dist[destination] == LONG_MAX ? INT_MAX : static_cast<int>(dist[destination]);
  }
};

TestNet RandomNet(std::mt19937& rng) {
  std::uniform_int_distribution<int> size(2, 60);
  int n = size(rng);
  // Six of the eleven entries relay and five do not. pickType draws the index, so its range 0..10
  // has to follow the length of this array.
  const int types[] = {0, 0, 0, 2, 3, 6, 1, 4, 5, 7, 15};
  std::uniform_int_distribution<int> pickType(0, 10);
  std::uniform_int_distribution<int> pickStation(1, n);
  std::uniform_int_distribution<int> pickWeight(0, 9);
  std::uniform_int_distribution<int> anyWeight(0, 255);
  std::uniform_int_distribution<int> linkCount(0, 3 * n);
  TestNet net;
  net.types.assign(n + 1, 0);
  for (int i = 1; i <= n; ++i) net.types[i] = types[pickType(rng)];
  bool heavy = rng() % 3 == 0;  // long expensive chains reach the 9999 limit
  if (heavy) {
    // The chain links weigh 252 to 255, so 40 of them cost at least 10080 and are over the limit,
    // while 39 cost at most 9945 and stay below it.
    for (int i = 1; i < n; ++i) net.links.push_back({i, i + 1, 255 - static_cast<int>(rng() % 4)});
    for (int i = 1; i <= n; ++i) net.types[i] = rng() % 8 == 0 ? 1 : 0;
  }
  // A heavy network gets few extra links, as many shortcuts would keep the totals far from the
  // limit.
  int count = heavy ? n / 8 : linkCount(rng);
  for (int k = 0; k < count; ++k) {
    int w = pickWeight(rng);
    // Three draws in ten give 0, 5 or 10, two give 255 and the other five any weight from 0 to
    // 255.
    int weight = w < 3 ? w * 5 : (w < 5 ? 255 : anyWeight(rng));
    net.links.push_back({pickStation(rng), pickStation(rng), weight});
  }
  // LoadTestNet keeps the connection order within one From, so shuffling here varies the order in
  // which links are examined.
  std::shuffle(net.links.begin(), net.links.end(), rng);
  return net;
}

// The search step by step as the original procedure runs it: the open list threaded through a
// per-station table, insertion at the head, a walk from the head for the cheapest station in
// which only a strictly smaller cost replaces the one selected so far.
Path ListWalkRoute(const Viewer& v, int start, int destination) {
  const FastFileTables& fast = v.fast;
  const NotViaList& nv = v.route.NotVia;
  int n = fast.StationCount;
  // In listLink 0 means never entered, -1 the end of the list, and a positive value the next
  // station. The start's own entry serves as the head.
  std::vector<int> cost(n + 1, 9999), pred(n + 1, 0), listLink(n + 1, 0), firstLink(n + 1, 0);
  for (int p = 1; p <= fast.LinkCount; ++p) {
    if (fast.LinkTable[p].From != fast.LinkTable[p - 1].From) firstLink[fast.LinkTable[p].From] = p;
  }
  cost[start] = 0;
  listLink[start] = -1;
  int current = start;
  while (true) {
    for (int p = firstLink[current];
         p >= 1 && p <= fast.LinkCount && fast.LinkTable[p].From == current; ++p) {
      const LinkRecord& r = fast.LinkTable[p];
      bool blocked = false;
      for (int j = 3; j <= nv.EntryCount; ++j) {
        blocked = blocked || r.To == nv.ExcludedStation[j] ||
                  (current == nv.LinkEndA[j] && r.To == nv.LinkEndB[j]) ||
                  (current == nv.LinkEndB[j] && r.To == nv.LinkEndA[j]);
      }
      int t = r.ToType;
      if (r.To != destination && !(t == 0 || t == 2 || t == 3 || t == 6)) blocked = true;
      int candidate = blocked ? 9999 : r.Weight + cost[current];
      if (candidate < cost[r.To]) {
        cost[r.To] = candidate;
        pred[r.To] = current;
        if (listLink[r.To] == 0) {
          // Entering 2 and then 4 makes the list start, 4, 2, end: the new station takes over the
          // old head and becomes the head itself.
          listLink[r.To] = listLink[start];
          listLink[start] = r.To;
        }
      }
    }
    if (listLink[start] < 0) return {};
    int before = start, selected = listLink[start], beforeSelected = start;
    for (int s = listLink[start]; s > 0; before = s, s = listLink[s]) {
      // With <= here an equal station further down the list would win, and the ties would go to
      // the one entered first.
      if (cost[s] < cost[selected]) {
        selected = s;
        beforeSelected = before;
      }
    }
    // Taking a station out leaves its own listLink nonzero, so it cannot be entered a second time.
    listLink[beforeSelected] = listLink[selected];
    if (selected == destination) break;
    current = selected;
  }
  Path path;
  for (int s = destination; s != start; s = pred[s]) path.insert(path.begin(), s);
  path.insert(path.begin(), start);
  return path;
}

TEST(FindRoute, SelectsAsTheListWalkDoes) {
  // Few distinct weights make many equal costs, so the tie-breaks decide most routes.
  std::mt19937 rng(1993);
  int routes = 0;
  for (int round = 0; round < 3000; ++round) {
    std::uniform_int_distribution<int> size(2, 80);
    int n = size(rng);
    TestNet net;
    net.types.assign(n + 1, 0);
    for (int i = 1; i <= n; ++i) net.types[i] = rng() % 10 == 0 ? 1 : 0;
    std::uniform_int_distribution<int> pick(1, n);
    int count = static_cast<int>(rng() % (3 * n + 1));
    const int weights[] = {0, 1, 1, 2, 6, 6, 26, 255};
    for (int k = 0; k < count; ++k) {
      net.links.push_back({pick(rng), pick(rng), weights[rng() % 8]});
    }
    Fixture f;
    LoadTestNet(f.v, net);
    for (int k = static_cast<int>(rng() % 4); k > 0; --k) {
      if (rng() % 2) {
        f.ExcludeStation(pick(rng));
      } else {
        // The order in which the two arguments are drawn is not fixed by the language, but it does
        // not matter, as an excluded link counts in both directions.
        f.ExcludeLink(pick(rng), pick(rng));
      }
    }
    int start = pick(rng), destination = pick(rng);
    Path expected = start == destination ? Path{} : ListWalkRoute(f.v, start, destination);
    EXPECT_EQ(f.Route(start, destination), expected) << "round " << round;
    if (!expected.empty()) ++routes;
  }
  // Two empty paths agree trivially, so enough rounds must have produced a real route.
  EXPECT_GT(routes, 1000);
}

TEST(FindRoute, AgreesWithPlainShortestPaths) {
  // The seed fixes the raw numbers, but distributions and shuffle may differ between standard
  // libraries, so the counts at the end are checked against loose bounds.
  std::mt19937 rng(20261222);
  int found = 0, missing = 0;
  for (int round = 0; round < 3000; ++round) {
    TestNet net = RandomNet(rng);
    int n = net.StationCount();
    Fixture f;
    LoadTestNet(f.v, net);
    std::uniform_int_distribution<int> pick(1, n);
    int items = static_cast<int>(rng() % 6);
    for (int k = 0; k < items; ++k) {
      if (rng() % 2) {
        f.ExcludeStation(pick(rng));
      } else {
        f.ExcludeLink(pick(rng), pick(rng));
      }
    }
    int start = pick(rng), destination = pick(rng);
    if (start == destination) continue;
    Reference ref{net, f.v.route.NotVia, destination};
    int best = ref.Distance(start);
    FindRoute(f.v, start, destination);
    SCOPED_TRACE("round " + std::to_string(round));
    // This covers both an unreachable destination, where best is INT_MAX, and one whose cheapest
    // way is too dear.
    if (best >= 9999) {
      EXPECT_EQ(f.v.result.RouteLength, 999) << "best " << best;
      ++missing;
      continue;
    }
    ++found;
    int length = f.v.result.RouteLength;
    // Fatal, because the length is used below to index the path.
    ASSERT_NE(length, 999) << "best " << best;
    ASSERT_GE(length, 2);
    const std::vector<int16_t>& path = f.v.result.RoutePath;
    ASSERT_GE(static_cast<int>(path.size()), length + 1);
    EXPECT_EQ(path[1], start);
    EXPECT_EQ(path[length], destination);
    std::set<int> seen;
    long total = 0;
    for (int k = 1; k <= length; ++k) {
      // A loop of weight 0 would not show in the total, so repeated stations are looked for
      // separately.
      EXPECT_TRUE(seen.insert(path[k]).second) << "station twice: " << path[k];
      if (k == 1) continue;
      int hop = ref.HopWeight(path[k - 1], path[k]);
      ASSERT_NE(hop, INT_MAX) << "hop " << path[k - 1] << "-" << path[k] << " not allowed";
      total += hop;
    }
    // The path may differ from other equally cheap ones, so the total is compared and not the
    // stations.
    EXPECT_EQ(total, best);
  }
  // The generator must produce both outcomes in quantity, or the comparison proves little.
  EXPECT_GT(found, 500);
  EXPECT_GT(missing, 200);
}

}  // namespace
}  // namespace hop
