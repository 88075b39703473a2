// The checker reads the lists as a build reads them: on lists with planted faults, what it says
// the build takes (the station records, the connections bound, the lines skipped, a build that
// stops) is what a real build run writes into the fast-load file.
#include "builder/check_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "builder/builder_run.h"
#include "builder/link_updates.h"
#include "builder/read_link_list.h"
#include "common/records.h"
#include "util/e2e.h"
#include "util/hopbuild_expect.h"

namespace hop {
namespace {

std::string Call(int i) {
  char call[16];
  std::snprintf(call, sizeof call, "QQ%d%c%c", i / 676 % 10, 'A' + i / 26 % 26, 'A' + i % 26);
  return call;
}

std::string StationLine(const std::string& call, int entry, std::mt19937& rng) {
  static const char* const kStatus[] = {"OK", "PL", "TE", "DF", "IS", "  ", "XX", "W"};
  static const char* const kType[] = {"DI", "MB", "LN", "GW", "DX", "WX", "TI", "UN", "D"};
  // One draw after the other, last field first (the order the network was first drawn in): a
  // call's arguments are evaluated in no fixed order, and the network must be the same whichever
  // compiler built the test.
  const char* type = kType[rng() % 9];
  unsigned month = static_cast<unsigned>(rng() % 14);
  const char* status = kStatus[rng() % 8];
  char line[200];
  std::snprintf(line, sizeof line,
                "%-9s,%d,%s,24%02u,%s,FN,RM,  438.300,  9600,QQ1AB ,JO40AA,Ort,Info", call.c_str(),
                entry, status, month, type);
  return line;
}

struct Lists {
  std::string stations, links;
};

// A network of n stations in order with faults planted at random: lines swapped and moved,
// further entries of a call elsewhere, lower case, comments after blanks, lines without comma,
// too few fields, unknown calls, links to themselves and twice, long lines, UTF-8, a Ctrl-Z.
Lists PlantedNetwork(int n, unsigned seed, int linkLines) {
  std::mt19937 rng(seed);
  std::vector<std::string> stations;
  for (int i = 0; i < n; ++i) stations.push_back(StationLine(Call(i), 1, rng));
  for (int k = 0; k < 3; ++k) {
    size_t a = rng() % stations.size(), b = rng() % stations.size();
    std::swap(stations[a], stations[b]);
  }
  std::string moved = stations[rng() % stations.size()];
  stations.insert(stations.begin() + static_cast<long>(rng() % stations.size()), moved);
  std::string further = StationLine(Call(static_cast<int>(rng() % n)), 2, rng);
  size_t at = rng() % stations.size();
  stations.insert(stations.begin() + static_cast<long>(at), further);
  std::string lower = StationLine("qq9zz", 1, rng);
  stations.push_back(lower);
  stations.insert(stations.begin() + static_cast<long>(rng() % stations.size()),
                  "  # QQ0AA,1,OK,2401,DI,FN,RM,,,,,x,y");
  stations.insert(stations.begin() + static_cast<long>(rng() % stations.size()),
                  "QQ0AB ohne Komma");
  stations.insert(stations.begin() + static_cast<long>(rng() % stations.size()), "QQ0AC,Qth,Infos");
  std::string longLine = StationLine(Call(n + 1), 1, rng) + std::string(300, 'x');
  at = rng() % stations.size();
  stations.insert(stations.begin() + static_cast<long>(at), longLine);
  std::string utf8Line = StationLine(Call(n + 2), 1, rng) + " M\xC3\xBChlberg";
  at = rng() % stations.size();
  stations.insert(stations.begin() + static_cast<long>(at), utf8Line);
  stations.insert(stations.begin(), "; Stationen");

  std::vector<std::string> links;
  for (int k = 0; k < linkLines; ++k) {
    int a = static_cast<int>(rng() % (n + 5)), b = static_cast<int>(rng() % (n + 5));
    char line[80];
    std::snprintf(line, sizeof line, "%-9s,%-9s,%s,2401,%6d", Call(a).c_str(), Call(b).c_str(),
                  k % 7 == 0 ? "TE" : "OK", k % 5 == 0 ? 999999 : 9600);
    links.push_back(line);
  }
  links.push_back(Call(1) + "," + Call(2) + ",OK,9600");
  links.push_back(" ; " + Call(1) + "," + Call(3) + ",OK,2401,9600");
  links.push_back(Call(3) + "," + Call(3) + ",OK,2401,9600");
  links.push_back("qq9zz," + Call(3) + ",OK,2401,9600");
  links.push_back(Call(4) + " ohne Komma");
  std::string linkText = test::DosLines(links);
  if (seed % 2 == 0) linkText.insert(linkText.size() / 2, "\x1A");
  return {test::DosLines(stations), linkText};
}

struct Built {
  int status = -1;
  std::vector<StationRecord> stations;
  std::vector<std::pair<int16_t, int16_t>> links;
};

Built Build(const test::TempDir& dir, int64_t memory) {
  DataDirPlaces places;
  places.digidata = dir.path();
  MemoryBudget budget(memory);
  StringSink out;
  Built b;
  b.status = BuilderMain({}, places, budget, out);
  if (!test::FileExists(dir / "Hopwatch.FST")) return b;
  std::string fst = test::ReadFile(dir / "Hopwatch.FST");
  const uint8_t* p = reinterpret_cast<const uint8_t*>(fst.data());
  int s = DecodeInt16(p), l = DecodeInt16(p + 2);
  for (int i = 0; i < s; ++i) b.stations.push_back(DecodeStationRecord(p + 4 + 48 * i));
  for (int i = 0; i < l; ++i) {
    LinkRecord r = DecodeLinkRecord(p + 4 + 48 * s + 24 * i);
    b.links.push_back({r.From, r.To});
  }
  std::sort(b.links.begin(), b.links.end());
  return b;
}

struct Checked {
  ListsModel model;
  std::vector<StationRecord> stations;
  std::vector<std::pair<int16_t, int16_t>> links;
};

Checked Check(const test::TempDir& dir, int64_t memory) {
  MemoryBudget budget(memory);
  StringSink out;
  DataFiles files{dir.path() + "/", dir / "Hopwatch.STN", dir / "Hopwatch.LNK"};
  BuilderTables t(files, budget, out);
  FindingList findings({"", files.StationFileName, files.LinkFileName, ""});
  Checked c;
  c.model = CheckLists(t, {files.StationFileName, kStationFile, {}},
                       {files.LinkFileName, kLinkFile, {}}, findings, [&](const CheckedLink& l) {
                         if (!l.bound()) return;
                         c.links.push_back({l.a, l.b});
                         c.links.push_back({l.b, l.a});
                       });
  for (int i = 1; i <= c.model.stationsTaken; ++i)
    c.stations.push_back(t.stations[static_cast<size_t>(i)]);
  std::sort(c.links.begin(), c.links.end());
  return c;
}

// With ample memory (3800 station and 9300 link slots) and with a small budget, whose tables the
// planted networks overfill: the entries beyond the station table and a full link table.
TEST(CheckListsTest, TakesWhatTheBuildTakes) {
  struct Memory {
    int64_t bytes;
    int stations, links;
  } memories[] = {{2147483647, 300, 900}, {60000, 600, 1000}, {40000, 250, 400}};
  for (const Memory& memory : memories) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
      SCOPED_TRACE(std::to_string(memory.bytes) + " seed " + std::to_string(seed));
      test::TempDir dir;
      Lists lists = PlantedNetwork(memory.stations, seed, memory.links);
      test::WriteFile(dir / "Hopwatch.STN", lists.stations);
      test::WriteFile(dir / "Hopwatch.LNK", lists.links);
      Checked checked = Check(dir, memory.bytes);
      Built built = Build(dir, memory.bytes);
      EXPECT_EQ(built.status != 0, checked.model.buildStops) << built.status;
      if (built.status != 0) {
        EXPECT_TRUE(built.stations.empty());
        continue;
      }
      EXPECT_EQ(built.stations, checked.stations);
      EXPECT_EQ(built.links, checked.links);
      EXPECT_GT(checked.model.skippedLines, 0);
    }
  }
}

// The lines that stop a build: a station line with one comma, a link table that overflows.
TEST(CheckListsTest, SaysWhenTheBuildStops) {
  for (int variant = 0; variant < 3; ++variant) {
    SCOPED_TRACE(variant);
    test::TempDir dir;
    Lists lists = PlantedNetwork(200, 7, 600);
    if (variant == 0) lists.stations += "QQ9ZZ,nur ein Komma\r\n";
    if (variant == 1) lists.stations = "QQ0AA,x\r\n" + lists.stations;
    int64_t memory = variant == 2 ? 33000 : 2147483647;
    test::WriteFile(dir / "Hopwatch.STN", lists.stations);
    test::WriteFile(dir / "Hopwatch.LNK", lists.links);
    Checked checked = Check(dir, memory);
    Built built = Build(dir, memory);
    EXPECT_TRUE(checked.model.buildStops);
    EXPECT_NE(built.status, 0);
    EXPECT_FALSE(test::FileExists(dir / "Hopwatch.FST"));
  }
}

// In a station list in order the checker finds the calls of the links by hashing: what it finds
// is what FindStation's halving finds, also for calls below the sentinel "?" (digits first), for
// further entries of a call, and for calls that are not there.
TEST(CheckListsTest, LookupsInAnOrderedListAreTheHalvingsResults) {
  std::mt19937 rng(99);
  std::vector<std::string> calls;
  for (int i = 0; i < 500; ++i) calls.push_back((i % 3 == 0 ? "1" : "Q") + Call(i));
  std::sort(calls.begin(), calls.end());
  std::vector<std::string> stations, links;
  for (const std::string& c : calls) {
    stations.push_back(StationLine(c, 1, rng));
    if (rng() % 4 == 0) stations.push_back(StationLine(c, 2, rng));
  }
  for (int k = 0; k < 2000; ++k) {
    auto pick = [&] {
      std::string c = calls[rng() % calls.size()];
      if (rng() % 5 == 0) c.back() = static_cast<char>(c.back() + 1);  // now and then none
      return c;
    };
    links.push_back(pick() + "," + pick() + ",OK,2401,9600");
  }
  test::TempDir dir;
  test::WriteFile(dir / "Hopwatch.STN", test::DosLines(stations));
  test::WriteFile(dir / "Hopwatch.LNK", test::DosLines(links));
  MemoryBudget budget(2147483647);
  StringSink out;
  DataFiles files{dir.path() + "/", dir / "Hopwatch.STN", dir / "Hopwatch.LNK"};
  BuilderTables t(files, budget, out);
  FindingList findings({"", files.StationFileName, files.LinkFileName, ""});
  std::vector<CheckedLink> seen;
  CheckLists(t, {files.StationFileName, kStationFile, {}}, {files.LinkFileName, kLinkFile, {}},
             findings, [&](const CheckedLink& l) { seen.push_back(l); });
  ASSERT_EQ(seen.size(), links.size());
  int found = 0;
  for (const CheckedLink& l : seen) {
    EXPECT_EQ(l.a, FindStationInTable(t, l.callA)) << l.callA;
    EXPECT_EQ(l.b, FindStationInTable(t, l.callB)) << l.callB;
    found += l.a != 0;
  }
  EXPECT_GT(found, 1000);
  EXPECT_LT(found, 2000);
}

// The checker's reading of a link's baud rate is the link reader's: valid numbers as they are,
// everything else 1200.
TEST(CheckListsTest, BaudRatesAsTheLinkReaderTakesThem) {
  for (const char* text : {"9600",
                           "1200.9",
                           "9.6E3",
                           "-5",
                           "0",
                           "",
                           "5.",
                           ".5",
                           "1e",
                           "12x",
                           "2147483647",
                           "2147483648",
                           "-2147483648.5",
                           "-2147483649",
                           "1e400",
                           "inf",
                           "nan",
                           "0x10",
                           "+76800",
                           "999999"}) {
    std::optional<double> valid = ValidBaudNumber(text);
    EXPECT_EQ(valid.value_or(1200), ParseLinkBaud(text)) << text;
  }
}

}  // namespace
}  // namespace hop
