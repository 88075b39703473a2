#include "builder/link_updates.h"

#include <gtest/gtest.h>

#include "common/program_exit.h"

namespace hop {
namespace {

// Stations 1..3: QQ0AA, QQ0BB, QQ0CC (types 0, 1, 2); links given as (From, To) pairs.
struct Table {
  MemoryBudget budget{1 << 20};
  StringSink out;
  BuilderTables t{DataFiles{}, budget, out};
  Table(int maxLinks, std::vector<std::pair<int16_t, int16_t>> links) {
    const char* calls[] = {"?", "QQ0AA    ", "QQ0BB    ", "QQ0CC    "};
    t.stations.assign(4, StationRecord{});
    for (int i = 0; i < 4; ++i) {
      t.stations[i].Call = calls[i];
      t.stations[i].Type = static_cast<uint8_t>(i - 1);
    }
    t.StationCount = 3;
    t.MaxLinks = static_cast<int16_t>(maxLinks);
    t.links.assign(static_cast<size_t>(std::max(maxLinks, 2) + 1), LinkRecord{});
    for (size_t i = 0; i < links.size(); ++i) {
      t.links[i + 1].From = links[i].first;
      t.links[i + 1].To = links[i].second;
      t.links[i + 1].Stand = "9301";
    }
    t.LinkCount = static_cast<int16_t>(links.size());
  }
  std::vector<int16_t> Froms() const {
    std::vector<int16_t> v;
    for (int i = 1; i <= t.LinkCount; ++i) v.push_back(t.links[i].From);
    return v;
  }
};

// With an odd number of link slots the second record of an addition would lie beyond the table;
// the run ends before it is written.
TEST(AddLink, FullTableEndsTheRunBeforeWritingBeyondIt) {
  Table table(9, {{1, 2}, {2, 1}, {1, 3}, {3, 1}, {2, 3}, {3, 2}});
  AddLink(table.t, "AL:QQ0AA,QQ0BB,OK,9312,9600");
  EXPECT_EQ(table.t.LinkCount, 8);
  try {
    AddLink(table.t, "AL:QQ0AA,QQ0CC,OK,9312,9600");
    FAIL() << "no program end";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 10);
  }
  EXPECT_EQ(table.out.data,
            "\n\r Zu viele Links!\nUpdate abgeprochen - Prg braucht mehr Speicher!\n");
  EXPECT_EQ(table.t.LinkCount, 8);
}

// A full table at slot 256 must not end with status 0, the status of success.
TEST(AddLink, FullTableAtSlot256EndsWithAFailureStatus) {
  std::vector<std::pair<int16_t, int16_t>> links;
  for (int i = 0; i < 127; ++i) {
    links.push_back({1, 2});
    links.push_back({2, 1});
  }
  Table table(256, links);
  try {
    AddLink(table.t, "AL:QQ0AA,QQ0CC,OK,9312,9600");
    FAIL() << "no program end";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 255);
  }
}

TEST(AddLink, BothDirectionsWithTheTypesOfTheirFarEnds) {
  Table table(100, {});
  AddLink(table.t, "AL:qq0cc,qq0aa,d,93,1200.9");
  ASSERT_EQ(table.t.LinkCount, 2);
  const LinkRecord& forth = table.t.links[1];
  const LinkRecord& back = table.t.links[2];
  EXPECT_EQ(
      std::make_tuple(forth.From, forth.To, forth.ToType, forth.Status, forth.Stand, forth.Baud),
      std::make_tuple(int16_t{3}, int16_t{1}, uint8_t{0}, uint8_t{3}, std::string("93  "), 1200));
  EXPECT_EQ(
      std::make_tuple(back.From, back.To, back.ToType, back.Status, back.Stand, back.Baud),
      std::make_tuple(int16_t{1}, int16_t{3}, uint8_t{2}, uint8_t{3}, std::string("93  "), 1200));
}

// A connection named twice keeps its other pair after one removal; the records stored last go.
TEST(RemoveLink, TakesTheRecordsStoredLast) {
  Table table(100, {{1, 2}, {2, 1}, {2, 1}, {1, 2}});
  RemoveLink(table.t, "DL:QQ0AA,QQ0BB");
  EXPECT_EQ(table.Froms(), (std::vector<int16_t>{1, 2, 0, 0}));
  RemoveLink(table.t, "DL:QQ0BB,QQ0AA");
  EXPECT_EQ(table.Froms(), (std::vector<int16_t>{0, 0, 0, 0}));
  RemoveLink(table.t, "DL:QQ0BB,QQ0AA");  // nothing left to remove
  EXPECT_EQ(table.Froms(), (std::vector<int16_t>{0, 0, 0, 0}));
}

TEST(ChangeLink, ChangesTheLastPairAndCopiesItBack) {
  Table table(100, {{1, 2}, {2, 1}, {1, 2}, {2, 1}, {3, 3}, {3, 3}});
  EXPECT_TRUE(ChangeLink(table.t, "ML:QQ0BB,QQ0AA,TE,9312,4800"));
  for (int slot : {1, 2}) EXPECT_EQ(table.t.links[slot].Stand, "9301") << slot;
  EXPECT_EQ(table.t.links[3].Stand, "9312");
  EXPECT_EQ(table.t.links[4].Stand, "9312");
  EXPECT_EQ(std::make_tuple(table.t.links[3].From, table.t.links[3].To, table.t.links[3].ToType),
            std::make_tuple(int16_t{1}, int16_t{2}, uint8_t{1}));
  EXPECT_EQ(std::make_tuple(table.t.links[4].From, table.t.links[4].To, table.t.links[4].ToType,
                            table.t.links[4].Status, table.t.links[4].Baud),
            std::make_tuple(int16_t{2}, int16_t{1}, uint8_t{0}, uint8_t{2}, 4800));
  // A self-link changes its last record only.
  EXPECT_TRUE(ChangeLink(table.t, "ML:QQ0CC,QQ0CC,D,9312,"));
  EXPECT_EQ(table.t.links[5].Status, 0);
  EXPECT_EQ(table.t.links[6].Status, 3);
  EXPECT_FALSE(ChangeLink(table.t, "ML:QQ0AA,QQ0CC,D,9312,"));
  EXPECT_FALSE(ChangeLink(table.t, "ML:QQ0AA,QQ0XX,D,9312,"));
}

// The status letter of a change: O, T, P, D, W and I decide, in either case; anything else, an
// empty field included, keeps the old status (here 6, which no letter gives). Both records get
// the result.
TEST(ChangeLink, StatusLettersOfAChange) {
  struct Case {
    const char* field;
    int status;
  } cases[] = {
      {"O", 0},  {"ok", 0}, {"T", 2}, {"P", 1}, {"D", 3}, {"W", 4},
      {"wi", 4}, {"I", 5},  {"X", 6}, {"", 6},  {"K", 6}, {"9", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    Table table(100, {{1, 2}, {2, 1}});
    table.t.links[1].Status = table.t.links[2].Status = 6;
    EXPECT_TRUE(ChangeLink(table.t, std::string("ML:QQ0AA,QQ0BB,") + c.field + ",9312,9600"));
    EXPECT_EQ(table.t.links[1].Status, c.status);
    EXPECT_EQ(table.t.links[2].Status, c.status);
  }
}

TEST(ChangeLink, BaudRatesThatAreNoNumbersKeepTheOldOne) {
  for (const char* baud : {"", "abc", "5.", "1E", "3000000000", "1E999", "9600,1"}) {
    SCOPED_TRACE(baud);
    Table table(100, {{1, 2}, {2, 1}});
    table.t.links[1].Baud = table.t.links[2].Baud = 2400;
    EXPECT_TRUE(ChangeLink(table.t, std::string("ML:QQ0AA,QQ0BB,,,") + baud));
    EXPECT_EQ(table.t.links[1].Baud, 2400);
    EXPECT_EQ(table.t.links[2].Baud, 2400);
  }
}

}  // namespace
}  // namespace hop
