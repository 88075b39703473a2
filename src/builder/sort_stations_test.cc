/*
 * Runs the station sort on small in-memory tables and checks the progress dots, the order of the
 * calls and that texts travel with their records.
 */
#include "builder/sort_stations.h"

#include <gtest/gtest.h>

namespace hop {
namespace {

struct Table {
  MemoryBudget budget{1 << 20};
  StringSink out;
  BuilderTables t{DataFiles{}, budget, out};
  explicit Table(const std::vector<std::string>& calls) {
    t.stations.assign(calls.size() + 2, StationRecord{});
    t.texts.assign(calls.size() + 2, StationTexts{});
    // Slot 0 lies outside the sorted range; the "?" would sort before the test calls, so it shows
    // whether a pass reaches too far.
    t.stations[0].Call = "?";
    for (size_t i = 0; i < calls.size(); ++i) {
      t.stations[i + 1].Call = calls[i];
      // The text keeps the original slot number, which tells equal calls apart after the sort.
      t.texts[i + 1].Qth = "slot " + std::to_string(i + 1);
    }
    t.StationCount = static_cast<int16_t>(calls.size());
  }
  std::vector<std::string> Column(bool qth) const {
    std::vector<std::string> v;
    for (int i = 1; i <= t.StationCount; ++i)
      v.push_back(qth ? t.texts[i].Qth : t.stations[i].Call);
    return v;
  }
};

std::vector<std::string> Calls(int count, bool reversed) {
  std::vector<std::string> calls;
  for (int i = 0; i < count; ++i) {
    int n = reversed ? count - 1 - i : i;
    // Starting at 1000 keeps four digits for these counts, so text order equals number order.
    calls.push_back("QQ" + std::to_string(1000 + n) + "   ");
  }
  return calls;
}

// The counter starts at count - 1 and is tested after the pass. For 201 reversed calls it runs
// from 200 to 1, with dots at 200 and 100; in order, the first pass ends the sort after one dot. A
// single call starts at 0, also a multiple of 100.
TEST(SortStations, DotsFollowThePassCounter) {
  struct Case {
    int count;
    bool reversed;
    const char* dots;
  } cases[] = {
      {0, false, ""},   {1, false, "."},  {2, true, ""},     {101, false, "."},
      {102, false, ""}, {102, true, "."}, {201, false, "."}, {201, true, ".."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + (c.reversed ? " reversed" : " in order"));
    Table table(Calls(c.count, c.reversed));
    SortStations(table.t);
    EXPECT_EQ(table.out.data, c.dots);
    EXPECT_EQ(table.Column(false), Calls(c.count, false));
  }
}

TEST(SortStations, EqualCallsKeepTheirOrderAndRemovedEntriesComeFirst) {
  Table table({"QQ0BB    ", "QQ0AA    ", "", "QQ0BB    ", "QQ0AA    ", ""});
  SortStations(table.t);
  EXPECT_EQ(table.Column(false),
            (std::vector<std::string>{"", "", "QQ0AA    ", "QQ0AA    ", "QQ0BB    ", "QQ0BB    "}));
  // The texts move with their records.
  EXPECT_EQ(table.Column(true),
            (std::vector<std::string>{"slot 3", "slot 6", "slot 2", "slot 5", "slot 1", "slot 4"}));
  EXPECT_EQ(table.t.stations[0].Call, "?");
}

}  // namespace
}  // namespace hop
