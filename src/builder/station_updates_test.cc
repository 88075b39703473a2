#include "builder/station_updates.h"

#include <gtest/gtest.h>

#include "common/program_exit.h"

namespace hop {
namespace {

// Slots 1..5: QQ0AA, three entries of QQ0BB, QQ0CC.
struct Table {
  MemoryBudget budget{1 << 20};
  StringSink out;
  BuilderTables t{DataFiles{}, budget, out};
  Table() {
    const char* calls[] = {"QQ0AA    ", "QQ0BB    ", "QQ0BB    ", "QQ0BB    ", "QQ0CC    "};
    t.MaxStations = 10;
    t.stations.assign(11, StationRecord{});
    t.texts.assign(11, StationTexts{});
    t.stations[0].Call = "?";
    for (int i = 1; i <= 5; ++i) {
      t.stations[i].Call = calls[i - 1];
      t.stations[i].Stand = "9301";
    }
    t.StationCount = 5;
  }
  // The slot whose Stand the change set, or 0.
  int ChangedSlot() const {
    for (int i = 1; i <= t.StationCount; ++i)
      if (t.stations[i].Stand == "9999") return i;
    return 0;
  }
};

TEST(ChangeStation, FieldTwoCountsFromTheLastEntryOfTheCall) {
  struct Case {
    const char* field2;
    int slot;  // 0: nothing changed, the line becomes an addition
  } cases[] = {
      {"0", 4}, {"-1", 3}, {"-2", 2},    {"-3", 0},    {"1", 0},   {"", 0},
      {"x", 0}, {"+0", 4}, {"$FFFF", 3}, {"65536", 4}, {"-$2", 2}, {"99999999999", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field2);
    Table table;
    std::string line = std::string("MS:qq0bb,") + c.field2 + ",,9999,,,,,,,,,";
    EXPECT_EQ(ChangeStation(table.t, line), c.slot != 0);
    EXPECT_EQ(table.ChangedSlot(), c.slot);
  }
}

// The letters of a change: status O P T D I decide and anything else keeps the old status; the
// type letters of the table decide, D with any second character among them, anything else keeps
// the old type (kKeep). Each case runs on two old records, so that keeping shows whatever code a
// fault might put in instead.
TEST(ChangeStation, StatusAndTypeLettersOfAChange) {
  constexpr int kKeep = -1;
  struct Case {
    const char* status;
    int statusCode;
    const char* type;
    int typeCode;
  } cases[] = {
      {"O", 0, "DI", 0},   {"ok", 0, "di", 0},     {"P", 1, "M", 1},         {"T", 2, "L", 2},
      {"D", 3, "G", 3},    {"I", 5, "DX", 4},      {"W", kKeep, "W", 5},     {"X", kKeep, "T", 6},
      {"", kKeep, "U", 7}, {"9", kKeep, "DQ", 15}, {"K", kKeep, "X", kKeep}, {"", kKeep, "", kKeep},
  };
  struct Old {
    uint8_t status, type;
  } olds[] = {{4, 8}, {1, 2}};
  for (const Case& c : cases) {
    for (const Old& old : olds) {
      SCOPED_TRACE(std::string(c.status) + "/" + c.type + " on " + std::to_string(old.status));
      Table table;
      table.t.stations[5].Status = old.status;
      table.t.stations[5].Type = old.type;
      std::string line = std::string("MS:QQ0CC,0,") + c.status + ",," + c.type + ",,,,,,,,";
      EXPECT_TRUE(ChangeStation(table.t, line));
      EXPECT_EQ(table.t.stations[5].Status, c.statusCode == kKeep ? old.status : c.statusCode);
      EXPECT_EQ(table.t.stations[5].Type, c.typeCode == kKeep ? old.type : c.typeCode);
    }
  }
}

TEST(ChangeStation, EntryTextWithFewerThanTwoCommasChangesNothing) {
  for (const char* line : {"MS:QQ0AA", "MS:QQ0AA,0", "MS:"}) {
    SCOPED_TRACE(line);
    Table table;
    EXPECT_FALSE(ChangeStation(table.t, line));
    AddStation(table.t, line);
    EXPECT_EQ(table.t.StationCount, 5);
  }
}

TEST(RemoveStations, RemovesEveryEntryOfTheCall) {
  struct Case {
    const char* line;
    int removed;
  } cases[] = {{"DS:QQ0BB", 3},   {"DS: q q 0 b b ", 3}, {"DS:QQ0BB,1", 3},    {"DS:QQ0BB,", 3},
               {"DS:QQ0B,XB", 3}, {"DS:QQ0BB,1X", 0},    {"DS:QQ0BB12345", 0}, {"DS:QQ0ZZ", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Table table;
    RemoveStations(table.t, c.line);
    int removed = 0;
    for (int i = 1; i <= 5; ++i) removed += table.t.stations[i].Call.empty();
    EXPECT_EQ(removed, c.removed);
    EXPECT_EQ(table.t.StationCount, 5);
  }
}

}  // namespace
}  // namespace hop

namespace hop {
namespace {

// A full station table at slot 256 or 512 must not end with status 0, the status of success.
TEST(StopForFullStationTable, SlotsWhoseLowBitsAreZeroGiveAFailureStatus) {
  for (int slot : {216 + 3584, 256, 512}) {
    MemoryBudget budget(1 << 20);
    StringSink out;
    BuilderTables t(DataFiles{}, budget, out);
    try {
      StopForFullStationTable(t, slot);
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.status, slot == 3800 ? 216 : 255) << slot;
    }
  }
}

}  // namespace
}  // namespace hop
