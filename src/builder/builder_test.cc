// The build run in-process with a small memory budget: the capacities it gives, the refusal
// below 32000 bytes, the full tables at those capacities; the free texts of the station list;
// and SortLinks on tables a list file could not easily give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "builder/builder_run.h"
#include "builder/read_station_list.h"
#include "builder/reserve_tables.h"
#include "builder/sort_links.h"
#include "util/e2e.h"

namespace hop {
namespace {

std::string Number(int i) {
  std::string s = std::to_string(10000 + i);
  return s.substr(1);
}

std::string StationLine(const std::string& call) {
  return call + ",1,O,2401,DI,FN,TN,438.300,9600,QQ1XY,JN48QM,Ort,Info\r\n";
}

struct InProcessRun {
  test::TempDir dir;
  StringSink out;
  int Build(int64_t budgetBytes, std::vector<std::string> args = {}) {
    MemoryBudget budget(budgetBytes);
    BuilderArgs a{args, args};
    return BuilderMain(a, DataDirPlaces{dir.path(), std::nullopt, ""}, budget, out);
  }
};

std::string Banner() { return "\n" + BuilderBanner() + "\n"; }

std::string EmptyBuild(int64_t budget, int maxStations, int maxLinks, int64_t left) {
  return Banner() + " Freier Speicher: " + std::to_string(budget) + " Bytes.\n" +
         "\n\rDigipeater laden \r\n\n\rLinktabelle aufbauen \r\n\n\rLinktabelle sortieren\r\n." +
         "\n\rDatentabelle speichern \r\n...\n" +
         "\nAnzahl der Eintr\x84ge: 0 (max: " + std::to_string(maxStations) +
         ") - Anzahl der Links: 0 (max: " + std::to_string(maxLinks) + ")\nFreier Speicher: noch " +
         std::to_string(left) + " Bytes \n\n\n";
}

TEST(BuilderMemoryTest, CapacitiesFollowTheBudget) {
  // 32000: 238 station slots by 134 bytes; 239 records of 48 leave 20528; texts of 86 while 172
  // are left: 237 of them (slots 0..236), so MaxStations 236. The texts go back (20528), 855
  // link slots by 24 bytes, 854 reserved while 48 are left: MaxLinks 853, 32 bytes left.
  // 400000: 2985 slots; 2986 records leave 256672; 2983 texts fit, MaxStations 2982; links hit
  // their cap of 9300 (9301 records of 24), 33448 left.
  // 1000000: both caps; 817552 - 223224 = 594328 left.
  struct Case {
    int64_t budget;
    int maxStations, maxLinks;
    int64_t left;
  } cases[] = {
      {32000, 236, 853, 32},
      {400000, 2982, 9300, 33448},
      {1000000, 3800, 9300, 594328},
  };
  for (const Case& c : cases) {
    InProcessRun run;
    test::WriteFile(run.dir / "Hopwatch.STN", "# leer\r\n");
    test::WriteFile(run.dir / "Hopwatch.LNK", "");
    EXPECT_EQ(run.Build(c.budget), 0);
    EXPECT_EQ(run.out.data, EmptyBuild(c.budget, c.maxStations, c.maxLinks, c.left)) << c.budget;
  }
}

// The capacities worked out at once are those of reserving slot after slot.
TEST(BuilderMemoryTest, CapacitiesAreThoseOfReservingSlotBySlot) {
  auto slotBySlot = [](int64_t& free, int64_t max, int64_t slot) {
    for (int64_t n = 0; n <= max; ++n) {
      if (free < 2 * slot) return n - 1;
      free -= slot;
    }
    return max;
  };
  for (int64_t budget = 32000; budget < 1200000; budget += 997) {
    int64_t free = budget;
    int64_t records = slotBySlot(free, std::min<int64_t>(free / 134, 3800), 48);
    int64_t stations = slotBySlot(free, records, 86);
    free = budget - 48 * (records + 1);  // the texts go back at the switch
    int64_t links = slotBySlot(free, std::min<int64_t>(free / 24, 9300), 24);
    MemoryBudget m(budget);
    StringSink out;
    BuilderTables t(DataFiles{}, m, out);
    ReserveTables(t);
    ASSERT_EQ(t.MaxStations, stations) << budget;
    SwitchToLinkTable(t);
    ASSERT_EQ(t.MaxLinks, links) << budget;
    ASSERT_EQ(m.LargestFreeBlock(), free) << budget;
  }
}

TEST(BuilderMemoryTest, TooLittleMemory) {
  InProcessRun run;
  test::WriteFile(run.dir / "Hopwatch.STN", StationLine("QQ0A"));
  test::WriteFile(run.dir / "Hopwatch.LNK", "");
  test::WriteFile(run.dir / "Hopwatch.FST", "old");
  EXPECT_EQ(run.Build(31999), 0);
  EXPECT_EQ(run.out.data, Banner() + " Freier Speicher: 31999 Bytes.\nViel zu wenig Speicher !\n");
  EXPECT_EQ(test::ReadFile(run.dir / "Hopwatch.FST"), "old");
}

TEST(BuilderMemoryTest, TablesFullAtTheSmallCapacities) {
  // With 32000 bytes: 236 station slots take 235 stations, 853 link slots 425 connections.
  std::string stations;
  for (int i = 1; i <= 237; ++i) stations += StationLine("QQ" + Number(i));
  std::string links;
  for (int i = 1; i <= 425; ++i) links += "QQ0001,QQ0002,OK,2401,9600\r\n";
  {
    InProcessRun run;
    test::WriteFile(run.dir / "Hopwatch.STN", stations);
    test::WriteFile(run.dir / "Hopwatch.LNK", links);
    EXPECT_EQ(run.Build(32000), 0);
    EXPECT_EQ(run.out.data,
              Banner() + " Freier Speicher: 32000 Bytes.\n" + "\n\rDigipeater laden \r\n" +
                  "..\n\rZu viele Digis !\n" + "\n\rLinktabelle aufbauen \r\n" + "........" +
                  "\n\rLinktabelle sortieren\r\n" + ".." + "\n\rDatentabelle speichern \r\n...\n" +
                  "\nAnzahl der Eintr\x84ge: 235 (max: 236) - Anzahl der Links: 850 (max: 853)\n" +
                  "Freier Speicher: noch 32 Bytes \n\n\n");
    EXPECT_EQ(test::ReadFile(run.dir / "Hopwatch.FST").size(), 4u + 235 * 48 + 850 * 24);
  }
  {
    // Connection 426 brings the next free slot to 853: the run ends with 853 & 255 = 85.
    InProcessRun run;
    test::WriteFile(run.dir / "Hopwatch.STN", stations);
    test::WriteFile(run.dir / "Hopwatch.LNK", links + "QQ0001,QQ0002,OK,2401,9600\r\n");
    EXPECT_EQ(run.Build(32000), 85);
    EXPECT_EQ(run.out.data, Banner() + " Freier Speicher: 32000 Bytes.\n" +
                                "\n\rDigipeater laden \r\n..\n\rZu viele Digis !\n" +
                                "\n\rLinktabelle aufbauen \r\n........\n\r Zu viele Links!\n");
    EXPECT_FALSE(test::FileExists(run.dir / "Hopwatch.FST"));
  }
}

TEST(ReadStationListTest, FreeTextsKeepCaseAndBlanks) {
  test::TempDir dir;
  test::WriteFile(
      dir / "Hopwatch.STN",
      " qq0a , 1 , ok , 2401 , di , fn , tn , 438.300 , 9600 , qq1xy , jn48qm ,  M\x81nchen"
      " Ost , Mehr Info \r\n"
      "QQ0B,B,Infos\r\n"
      "QQ0C,2,T,2402,MB,BM,PC,439.100,1200,QQ2ZZ,JO62QM,f12,f13,Qth 14,Infos 15\r\n"
      "QQ0D,1,O,2401,DI,FN,TN,438.300,9600,QQ1XY,JN48QM," +
          std::string(40, 'q') + "," + std::string(60, 'i') + "\r\n");
  DataFiles files;
  files.StationFileName = dir / "Hopwatch.STN";
  MemoryBudget budget(1000000);
  StringSink out;
  BuilderTables t(files, budget, out);
  ReserveTables(t);
  t.stations[0].Call = "?";
  ReadStationList(t);
  ASSERT_EQ(t.StationCount, 4);
  EXPECT_EQ(t.texts[1], (StationTexts{"  M\x81nchen Ost ", " Mehr Info "}));
  EXPECT_EQ(t.texts[2], (StationTexts{"B", "Infos"}));
  EXPECT_EQ(t.texts[3], (StationTexts{"Qth 14", "Infos 15"}));
  EXPECT_EQ(t.texts[4], (StationTexts{std::string(36, 'q'), std::string(48, 'i')}));
  EXPECT_EQ(t.stations[1].Call, "QQ0A     ");
  EXPECT_EQ(t.stations[1].SysOp, "QQ1XY ");
}

// --- SortLinks ---------------------------------------------------------------------------

struct SortTable {
  MemoryBudget budget{1000000};
  StringSink out;
  BuilderTables t{DataFiles{}, budget, out};
  // Slot 0 stays empty; To numbers the records so that moves can be followed.
  explicit SortTable(const std::vector<int>& froms) {
    t.links.resize(froms.size() + 1);
    for (size_t i = 0; i < froms.size(); ++i) {
      t.links[i + 1].From = static_cast<int16_t>(froms[i]);
      t.links[i + 1].To = static_cast<int16_t>(i + 1);
    }
  }
  void Sort(int keyLow, int keyHigh) {
    SortLinks(t, 1, static_cast<int>(t.links.size()) - 1, keyLow, keyHigh);
  }
  std::vector<int> Tos() const {
    std::vector<int> tos;
    for (size_t i = 1; i < t.links.size(); ++i) tos.push_back(t.links[i].To);
    return tos;
  }
  bool Ascending() const {
    for (size_t i = 2; i < t.links.size(); ++i)
      if (t.links[i - 1].From > t.links[i].From) return false;
    return true;
  }
  bool SameRecords() const {
    std::vector<int> tos = Tos();
    std::sort(tos.begin(), tos.end());
    for (size_t i = 0; i < tos.size(); ++i)
      if (tos[i] != static_cast<int>(i + 1)) return false;
    return true;
  }
};

TEST(SortLinksTest, SmallTables) {
  struct Case {
    std::vector<int> froms;
    std::vector<int> tos;  // the records after the sort, by their first slot
  } cases[] = {
      {{}, {}},
      {{1}, {1}},
      {{2, 1}, {2, 1}},
      {{2, 2, 1}, {3, 2, 1}},  // a, b, c become c, b, a
      {{1, 2, 3}, {1, 2, 3}},
      {{3, 1, 2, 1}, {2, 4, 3, 1}},
  };
  for (const Case& c : cases) {
    SortTable s(c.froms);
    s.Sort(1, 3);
    EXPECT_EQ(s.Tos(), c.tos);
    EXPECT_EQ(s.out.data, ".");
  }
}

TEST(SortLinksTest, PartitionStartsAt202Records) {
  std::vector<int> froms;
  for (int i = 0; i < 201; ++i) froms.push_back(i % 2 == 0 ? 10 : 1);
  SortTable s201(froms);
  s201.Sort(1, 10);
  EXPECT_EQ(s201.out.data, ".");
  EXPECT_TRUE(s201.Ascending());

  froms.push_back(1);  // 101 records of key 1, 101 of key 10: split at 6 into two small parts
  SortTable s202(froms);
  s202.Sort(1, 10);
  EXPECT_EQ(s202.out.data, "..");
  EXPECT_TRUE(s202.Ascending());
  EXPECT_TRUE(s202.SameRecords());
}

TEST(SortLinksTest, PartsThatCannotBeSplitEnd) {
  struct Case {
    std::vector<int> froms;
    int keyLow, keyHigh;
    std::string dots;
  } cases[] = {
      // all below the middle: partitioned again with 1..6, 1..4, 1..3, 1..2, then small
      {std::vector<int>(250, 1), 1, 10, "."},
      {std::vector<int>(250, 10), 1, 10, "."},  // all at the top of the range
      {std::vector<int>(300, 5), 1, 10, "."},
      {std::vector<int>(300, 0), 1, 10, "."},  // removed records below keyLow
      {std::vector<int>(9298, 1), 1, 2, "."},
  };
  for (const Case& c : cases) {
    SortTable s(c.froms);
    s.Sort(c.keyLow, c.keyHigh);
    EXPECT_EQ(s.out.data, c.dots) << c.froms.size() << " x " << c.froms[0];
    EXPECT_TRUE(s.SameRecords());
  }
}

TEST(SortLinksTest, RandomTablesComeOutAscending) {
  std::mt19937 random(4711);
  for (int trial = 0; trial < 300; ++trial) {
    int stations = 1 + static_cast<int>(random() % (trial % 3 == 0 ? 5 : 3799));
    int size = static_cast<int>(random() % 3000);
    bool removed = trial % 7 == 0;  // as in an update run: some records with From 0
    std::vector<int> froms;
    for (int i = 0; i < size; ++i) {
      int from = 1 + static_cast<int>(random() % static_cast<unsigned>(stations));
      if (removed && random() % 4 == 0) from = 0;
      if (trial % 5 == 0 && i % 3 != 0) from = 1 + stations / 2;  // many equal keys
      froms.push_back(from);
    }
    SortTable s(froms);
    s.Sort(1, stations);
    EXPECT_TRUE(s.Ascending()) << "trial " << trial;
    EXPECT_TRUE(s.SameRecords()) << "trial " << trial;
    EXPECT_FALSE(s.out.data.empty());
  }
}

// The steps of the partition and the selection written out on plain pairs (From, To), with the
// rule for parts that cannot be split; the order among equal keys must be exactly theirs.
struct StepByStepSort {
  std::vector<std::pair<int, int>> slots;  // slot 0 unused
  std::string dots;
  void Small(int lo, int hi) {
    dots += ".";
    for (int i = lo; i <= hi - 1; ++i) {
      int m = i;
      for (int j = i + 1; j <= hi; ++j)
        if (slots[m].first > slots[j].first) m = j;
      std::swap(slots[i], slots[m]);
    }
  }
  void Sort(int lo, int hi, int keyLow, int keyHigh) {
    if (hi - lo <= 200) return Small(lo, hi);
    int p = static_cast<int>(std::floor((keyLow + keyHigh) / 2.0 + 0.5));
    int i = lo, j = hi;
    do {
      while (i <= hi && slots[i].first < p) ++i;
      while (j >= lo && slots[j].first >= p) --j;
      if (i < j) std::swap(slots[i++], slots[j--]);
    } while (i < j);
    if (j > lo) {
      if (j == hi && p == keyHigh)
        Small(lo, j);
      else
        Sort(lo, j, keyLow, p);
    }
    if (hi > i) {
      if (i == lo && p == keyLow)
        Small(i, hi);
      else
        Sort(i, hi, p, keyHigh);
    }
  }
};

TEST(SortLinksTest, OrderAmongEqualKeysIsThatOfTheSteps) {
  std::mt19937 random(815);
  for (int trial = 0; trial < 400; ++trial) {
    int stations = 1 + static_cast<int>(random() % (trial % 4 == 0 ? 6 : 3799));
    int size = static_cast<int>(random() % (trial % 10 == 0 ? 9298 : 1200));
    std::vector<int> froms;
    for (int i = 0; i < size; ++i) {
      int from = 1 + static_cast<int>(random() % static_cast<unsigned>(stations));
      if (trial % 7 == 0 && random() % 4 == 0) from = 0;
      if (trial % 5 == 0 && i % 3 != 0) from = 1 + stations / 2;
      froms.push_back(from);
    }
    StepByStepSort reference;
    reference.slots.resize(froms.size() + 1);
    for (size_t i = 0; i < froms.size(); ++i)
      reference.slots[i + 1] = {froms[i], static_cast<int>(i + 1)};
    reference.Sort(1, size, 1, stations);
    SortTable s(froms);
    s.Sort(1, stations);
    std::vector<int> expected;
    for (int i = 1; i <= size; ++i) expected.push_back(reference.slots[i].second);
    ASSERT_EQ(s.Tos(), expected) << "trial " << trial;
    ASSERT_EQ(s.out.data, reference.dots) << "trial " << trial;
  }
}

}  // namespace
}  // namespace hop
