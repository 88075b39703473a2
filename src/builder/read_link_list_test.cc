// The link list reader's lookups of the calls give FindStation's answers on any station table:
// in order or not, with calls that repeat, that sort below the sentinel, or that are missing.
#include "builder/read_link_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "builder/fields.h"
#include "common/codes.h"
#include "common/cp437.h"
#include "common/find_station.h"
#include "common/text_reader.h"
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
    // The same stations in the packed form of a build, which looks its calls up where they
    // stand.
    BuilderTables packed(files, budget, out);
    packed.form = BuilderTables::Form::kPacked;
    packed.MaxLinks = 9300;
    packed.packedLinks.reset(new PackedLinkRecord[9301]);
    packed.packedStations.reset(new PackedStationRecord[calls.size() + 1]);
    for (size_t i = 0; i <= calls.size(); ++i)
      EncodeStationRecord(t.stations[i], reinterpret_cast<uint8_t*>(&packed.packedStations[i]));
    packed.StationCount = t.StationCount;
    ReadLinkList(t);
    ReadLinkList(packed);
    ASSERT_EQ(packed.LinkCount, t.LinkCount);
    for (int i = 1; i <= t.LinkCount; ++i) {
      uint8_t bytes[kLinkRecordSize];
      EncodeLinkRecord(t.links[static_cast<size_t>(i)], bytes);
      ASSERT_EQ(
          std::memcmp(bytes, RecordBytes(packed.packedLinks[static_cast<size_t>(i)]), sizeof bytes),
          0)
          << i;
    }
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

// A link line read step by step: upper-cased and freed of blanks, then TakeField for the calls,
// the status and the date, and the whole rest as the baud number.
bool ReadLinkStepByStep(const std::string& line, std::string& callA, std::string& callB,
                        uint8_t& status, std::string& stand, double& x) {
  if (!line.empty() && (line[0] == '#' || line[0] == ';')) return false;
  if (line.find(',') == std::string::npos) return false;
  std::string rest = UpcasedWithoutBlanks(line);
  callA = FitText(TakeField(rest), 9);
  callB = FitText(TakeField(rest), 9);
  status = LinkStatusFromLetters(rest);
  TakeField(rest);
  stand = FitText(TakeField(rest), 4);
  x = ParseLinkBaud(rest);
  return true;
}

void ExpectSameLink(const std::string& line) {
  std::string callA, callB, stand;
  uint8_t status = 0;
  double x = 0;
  bool expected = ReadLinkStepByStep(line, callA, callB, status, stand, x);
  for (bool byFields : {false, true}) {
    ListedLink link;
    ASSERT_EQ(byFields ? ReadLinkLineByFields(line, link) : ReadLinkLine(line, link), expected)
        << line;
    if (!expected) return;
    EXPECT_EQ(std::string(link.callA, 9), callA) << line;
    EXPECT_EQ(std::string(link.callB, 9), callB) << line;
    EXPECT_EQ(link.status, status) << line;
    EXPECT_EQ(std::string(link.stand, 4), stand) << line;
    EXPECT_EQ(std::memcmp(&link.x, &x, sizeof x), 0) << line << " " << link.x << " " << x;
  }
}

TEST(ReadLinkLineTest, TrickyLines) {
  const std::string lines[] = {
      "QQ1160   ,QQ1808   ,TE,2401,  1200",
      " qq1 , qq2 , ok , 2401 , 9600 ",
      "QQ1,QQ2,W,2401,999999",
      "QQ1,QQ2,P,2401,999999.0",
      "QQ1,QQ2,OK,2401,1200.9",
      "QQ1,QQ2,OK,2401,1 2 0 0",
      "QQ1,QQ2,OK,2401,",
      "QQ1,QQ2,OK,2401",
      "QQ1,QQ2,OK",
      "QQ1,QQ2",
      "QQ1,",
      ",",
      "QQ1,QQ2,OK,2401,9600,more",
      "QQ1,QQ2,OK,2401,96e2",
      "QQ1,QQ2,OK,2401,-5",
      "QQ1,QQ2,OK,2401,5.",
      "QQ1,QQ2,OK,2401,3000000000",
      "VERYLONGCALL,Q,i,240199,76800",
      "\x84\x94\x81,\xE1,\x81,\x84\x84,1",
      "# comment,QQ1,QQ2",
      ";QQ1,QQ2,OK,2401,9600",
      "no comma",
      "",
      std::string("QQ\0,QQ2,OK,2401,9600", 20),
      "QQ1" + std::string(100, ' ') + ",QQ2,OK,2401," + std::string(100, ' ') + "9600",
      std::string(255, ','),
  };
  for (const std::string& line : lines) ExpectSameLink(line);
}

TEST(ReadLinkLineTest, RandomLines) {
  std::mt19937 random(1618);
  const std::vector<std::string> pieces = {
      ",",
      ",",
      " ",
      "  ",
      "QQ1",
      "qq2",
      "OK",
      "te",
      "W",
      "p",
      "d",
      "i",
      "2401",
      "1200",
      "9600",
      "999999",
      ".",
      "5",
      "e",
      "E",
      "-",
      "+",
      "\x84",
      "\x94",
      "\x81",
      std::string(1, '\0'),
      std::string(20, ' '),
      std::string(18, 'k'),
  };
  for (int trial = 0; trial < 20000; ++trial) {
    std::string line;
    size_t length = random() % (trial % 10 == 0 ? 300 : 50);
    while (line.size() < length) line += pieces[random() % pieces.size()];
    if (line.size() > kMaxLineLength) line.resize(kMaxLineLength);
    ExpectSameLink(line);
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace hop
