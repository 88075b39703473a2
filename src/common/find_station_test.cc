// FindStation's halving search with its exact steps: the first of equal calls, keys outside the
// table, upper-casing of the key, and which station a table out of order hides.
#include "common/find_station.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/cp437.h"

namespace hop {
namespace {

// Place 0 is the sentinel "?", places 1..N the given calls, each filled to 9 characters.
class Table {
 public:
  explicit Table(const std::vector<std::string>& calls) {
    calls_.push_back("?");
    for (const std::string& c : calls) calls_.push_back(FitText(c, 9));
  }
  long N() const { return static_cast<long>(calls_.size()) - 1; }
  long Find(const std::string& key) {
    return FindStationIn(N(), FitText(key, 9), [&](long i) -> const std::string& {
      EXPECT_GE(i, 0);
      EXPECT_LE(i, N());
      probes.push_back(i);
      return calls_.at(static_cast<size_t>(i));
    });
  }
  std::vector<long> probes;

 private:
  std::vector<std::string> calls_;
};

std::string CallNumber(int i) {
  std::string digits = std::to_string(10000 + i);
  return "QQ" + digits.substr(1);
}

TEST(FindStationTest, EmptyTableFindsNothing) {
  Table t({});
  EXPECT_EQ(t.Find("QQ0ABC"), 0);
  EXPECT_EQ(t.Find("?"), 0);
}

TEST(FindStationTest, SentinelNeverMatches) {
  Table t({"QQ0A"});
  EXPECT_EQ(t.Find("?"), 0);
  EXPECT_EQ(t.Find("QQ0A"), 1);
}

TEST(FindStationTest, EveryStationOfAnOrderedTableIsFoundAndGapsAreNot) {
  for (int n = 1; n <= 130; ++n) {
    std::vector<std::string> calls;
    for (int i = 1; i <= n; ++i) calls.push_back(CallNumber(2 * i));
    Table t(calls);
    for (int i = 1; i <= n; ++i) {
      EXPECT_EQ(t.Find(CallNumber(2 * i)), i) << "n=" << n;
      EXPECT_EQ(t.Find(CallNumber(2 * i + 1)), 0) << "n=" << n;  // between two calls
    }
    EXPECT_EQ(t.Find("AA0A"), 0) << "below all, n=" << n;
    EXPECT_EQ(t.Find("ZZ9ZZZ"), 0) << "above all, n=" << n;
    EXPECT_EQ(t.Find("QQ"), 0) << "a beginning of the calls, n=" << n;
  }
}

TEST(FindStationTest, LargestTablesStayInsideTheirPlaces) {
  for (int n : {2499, 2500, 3799}) {
    std::vector<std::string> calls;
    for (int i = 1; i <= n; ++i) calls.push_back(CallNumber(i));
    Table t(calls);
    for (int i : {1, 2, n / 3, n / 2, n - 1, n}) EXPECT_EQ(t.Find(CallNumber(i)), i);
    EXPECT_EQ(t.Find("ZZ"), 0);
    EXPECT_EQ(t.Find("AA"), 0);
  }
}

TEST(FindStationTest, ThreeEqualCallsGiveTheFirstWhereverTheyStand) {
  for (int n = 3; n <= 40; ++n) {
    for (int first = 1; first + 2 <= n; ++first) {
      std::vector<std::string> calls;
      for (int i = 1; i <= n; ++i) {
        if (i < first)
          calls.push_back(CallNumber(i));
        else if (i <= first + 2)
          calls.push_back("QQ5MID");
        else
          calls.push_back("QQ9" + CallNumber(i));
      }
      Table t(calls);
      EXPECT_EQ(t.Find("QQ5MID"), first) << "n=" << n << " first=" << first;
    }
  }
}

TEST(FindStationTest, KeyIsUpcased) {
  Table t({"QQ0A", "QQ1\x8E\x99\x9A",
           "QQ2STRA\xE1"
           "E",
           "QQ3STRASS"});
  EXPECT_EQ(t.Find("qq0a"), 1);
  EXPECT_EQ(t.Find("qq1\x84\x94\x81"), 2);  // ä ö ü match Ä Ö Ü
  EXPECT_EQ(t.Find("qq2stra\xE1"
                   "e"),
            3);                         // ß matches itself
  EXPECT_EQ(t.Find("qq3stra\xE1"), 0);  // but not "SS"
}

TEST(FindStationTest, TableOutOfOrderFollowsTheSteps) {
  // N = 5: the probes are 3, then 3 -/+ 1, then -/+ 1 (5/8 rounds to 1); then 5/16 is below 0.5
  // and the search ends. "QQA" at place 4 stands above "QQD", so the search goes the other way.
  Table t({"QQB", "QQC", "QQD", "QQA", "QQE"});
  EXPECT_EQ(t.Find("QQA"), 0);
  EXPECT_EQ(t.probes, (std::vector<long>{3, 2, 1}));
  t.probes.clear();
  EXPECT_EQ(t.Find("QQB"), 1);
  EXPECT_EQ(t.probes, (std::vector<long>{3, 2, 1}));
  t.probes.clear();
  EXPECT_EQ(t.Find("QQE"), 5);
  EXPECT_EQ(t.probes, (std::vector<long>{3, 4, 5, 4}));
}

TEST(FindStationTest, ProbesOfSmallTables) {
  struct Case {
    std::vector<std::string> calls;
    std::string key;
    long result;
    std::vector<long> probes;
  } cases[] = {
      // N = 1: place round(0.5) = 1, then 1/4 < 0.5 ends it.
      {{"QQB"}, "QQA", 0, {1}},
      {{"QQB"}, "QQC", 0, {1}},
      // N = 2: place 1; a greater call there steps down to the sentinel at place 0.
      {{"QQB", "QQC"}, "QQA", 0, {1, 0}},
      {{"QQB", "QQC"}, "QQC", 2, {1, 2, 1}},
      // N = 3: places 2, then 1 or 3.
      {{"QQB", "QQC", "QQD"}, "QQD", 3, {2, 3, 2}},
      {{"QQB", "QQC", "QQD"}, "QQE", 0, {2, 3}},
  };
  for (Case& c : cases) {
    Table t(c.calls);
    EXPECT_EQ(t.Find(c.key), c.result) << c.key;
    EXPECT_EQ(t.probes, c.probes) << c.key << " in " << c.calls.size();
  }
}

}  // namespace
}  // namespace hop
