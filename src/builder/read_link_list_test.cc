// The link list reader's lookups of the calls give FindStation's answers on any station table:
// in order or not, with calls that repeat, that sort below the sentinel, or that are missing.
#include "builder/read_link_list.h"

#include <gtest/gtest.h>

#include <random>

#include "common/find_station.h"
#include "util/e2e.h"

namespace hop {
namespace {

// In calls that stand in ascending order the halving search reaches every place: the reader
// then takes the first place of a call straight from a hash table.
TEST(HalvingSearchTest, ReachesEveryPlaceOfAnOrderedTable) {
  for (long n = 0; n <= 3800; ++n) {
    for (long target = 1; target <= n; ++target) {
      long found = HalvingSearch(n, [&](long i) { return i < target ? -1 : (i > target ? 1 : 0); });
      ASSERT_EQ(found, target) << "n " << n;
    }
  }
}

std::string RandomCall(std::mt19937& random) {
  static const char kFirst[] = "0123456789?@ABQ";
  std::string call(1, kFirst[random() % (sizeof kFirst - 1)]);
  int length = 1 + static_cast<int>(random() % 6);
  for (int i = 0; i < length; ++i) call += static_cast<char>('A' + random() % 3);
  return call;
}

TEST(ReadLinkListTest, LookupsAreThoseOfFindStation) {
  std::mt19937 random(2024);
  for (int trial = 0; trial < 200; ++trial) {
    SCOPED_TRACE(trial);
    std::vector<std::string> calls;
    int count = static_cast<int>(random() % 300);
    for (int i = 0; i < count; ++i) calls.push_back(RandomCall(random));
    if (trial % 3 != 0) std::sort(calls.begin(), calls.end());  // in order, repeats included
    test::TempDir dir;
    std::string links;
    std::vector<std::pair<std::string, std::string>> named;
    for (int i = 0; i < 400; ++i) {
      std::string a = random() % 4 == 0 ? RandomCall(random)
                      : calls.empty()   ? ""
                                        : calls[random() % calls.size()];
      std::string b = random() % 4 == 0 ? RandomCall(random)
                      : calls.empty()   ? ""
                                        : calls[random() % calls.size()];
      named.emplace_back(a, b);
      links += a + "," + b + ",OK,2401,9600\r\n";
    }
    test::WriteFile(dir / "Hopwatch.LNK", links);
    MemoryBudget budget(10000000);
    StringSink out;
    DataFiles files;
    files.LinkFileName = dir / "Hopwatch.LNK";
    BuilderTables t(files, budget, out);
    t.MaxLinks = 9300;
    t.links.resize(9301);
    t.stations.resize(calls.size() + 1);
    t.stations[0].Call = "?";
    for (size_t i = 0; i < calls.size(); ++i) {
      t.stations[i + 1].Call = calls[i] + std::string(9 - calls[i].size(), ' ');
      t.stations[i + 1].Type = static_cast<uint8_t>(i % 8);
    }
    t.StationCount = static_cast<int16_t>(calls.size());
    ReadLinkList(t);
    int slot = 1;
    for (const auto& [a, b] : named) {
      int16_t from = FindStationInTable(t, a), to = FindStationInTable(t, b);
      if (from == 0 || to == 0) continue;
      ASSERT_LE(slot + 1, t.LinkCount);
      EXPECT_EQ(t.links[slot].From, from) << a;
      EXPECT_EQ(t.links[slot].To, to) << b;
      EXPECT_EQ(t.links[slot].ToType, t.stations[to].Type);
      EXPECT_EQ(t.links[slot + 1].From, to);
      EXPECT_EQ(t.links[slot + 1].ToType, t.stations[from].Type);
      slot += 2;
    }
    EXPECT_EQ(t.LinkCount, slot - 1);
  }
}

}  // namespace
}  // namespace hop
