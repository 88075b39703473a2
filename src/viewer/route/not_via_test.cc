// Not-via items in text form and the not-via file, over a small loaded fast-load file.
#include "viewer/route/not_via.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "viewer/core/fast_file.h"
#include "viewer/core/viewer_testing.h"

namespace hop {
namespace {

using test::DataDirFixture;
using test::FastFileBytes;
using test::Station;
using test::TestViewer;
using test::WriteFile;

// Stations 1..5 in call order.
std::vector<StationRecord> Stations() {
  // The position in this list is the station number the tests expect: QQ0AA is 1, QQ0BB is 3,
  // QQ0CC is 4. QQ0AAAAAA and QQ0LONGCL fill the nine characters of a call completely, so they
  // exercise the cuts made at that length.
  return {Station("QQ0AA"), Station("QQ0AAAAAA"), Station("QQ0BB"), Station("QQ0CC"),
          Station("QQ0LONGCL")};
}

// Snapshot of one not-via entry. A station item sets only station, a link item sets only the two
// ends, and three zeros mean an empty entry.
struct Entry {
  int station = 0, endA = 0, endB = 0;
  bool operator==(const Entry&) const = default;
};

// Lets a failed EXPECT_EQ print the three station numbers in readable form.
std::ostream& operator<<(std::ostream& os, const Entry& e) {
  return os << "{" << e.station << ", " << e.endA << ", " << e.endB << "}";
}

// Reads the arrays directly, whatever EntryCount says, so a test can also look at the entry a
// refused item would have taken.
Entry EntryAt(const Viewer& v, int j) {
  const NotViaList& l = v.route.NotVia;
  return {l.ExcludedStation[j], l.LinkEndA[j], l.LinkEndB[j]};
}

// A viewer with the five stations loaded and no items yet. The member d must stay declared before
// t, because t is constructed from it.
struct Loaded {
  Loaded() : t(d) {
    EXPECT_TRUE(LoadFastFile(t.v));
    // Entries 1 and 2 belong to start and destination, so the first accepted item lands in entry
    // 3. With a lower count AddNotViaItem refuses whatever it is given.
    t.v.route.NotVia.EntryCount = 2;
  }
  DataDirFixture d{FastFileBytes(Stations(), {})};
  TestViewer t;
};

TEST(AddNotViaItem, TextForms) {
  struct Case {
    const char* item;
    bool accepted;
    Entry entry;
  };
  // The late-slash case in numbers: the slash of "QQ0AAAAAA  /QQ0BB" has index 11, so only 7 of
  // the 19 characters remain after it and the second end cannot match a nine-character call. At
  // index 9, as in "QQ0LONGCL/QQ0LONGCL", exactly nine remain.
  const std::vector<Case> cases = {
      {"QQ0AA", true, {1, 0, 0}},
      {"qq0cc", true, {4, 0, 0}},
      {" QQ0AA", false, {}},
      {"QQ0AA X", false, {}},  // a call, a blank and more within the nine
      {"QQ0AA QQ0BB", false, {}},
      {"QQ0LONGCL", true, {5, 0, 0}},
      {"QQ0LONGCLX", true, {5, 0, 0}},  // only the first nine count
      {"QQ0AA/QQ0BB", true, {0, 1, 3}},
      {"qq0bb/qq0aa", true, {0, 3, 1}},
      {"QQ0AA /QQ0BB", true, {0, 1, 3}},  // blanks before the slash are padding
      {"QQ0AA/ QQ0BB", false, {}},
      {"QQ0AA/NOCALL", false, {}},
      {"NOCALL/QQ0AA", false, {}},
      {"QQ0AA/QQ0BB/QQ0CC", false, {}},  // the second end runs to the 19th character
      {"QQ0LONGCL/QQ0LONGCL", true, {0, 5, 5}},
      // The slash stands late: the second end has fewer than nine characters and matches no call.
      {"QQ0AAAAAA  /QQ0BB", false, {}},
      // A slash after the 19th character does not count: a station item.
      {"QQ0CC               /QQ0BB", true, {4, 0, 0}},
      {"", false, {}},
      {"/", false, {}},
  };
  for (const Case& c : cases) {
    // A fresh viewer for each case keeps entry 3 the one under test.
    Loaded l;
    Viewer& v = l.t.v;
    EXPECT_EQ(AddNotViaItem(v, c.item), c.accepted) << c.item;
    EXPECT_EQ(v.route.NotVia.EntryCount, c.accepted ? 3 : 2) << c.item;
    // A refused item must leave zeros even when one of its link ends was found, since the ends are
    // stored only after both are known.
    EXPECT_EQ(EntryAt(v, 3), c.entry) << c.item;
  }
}

TEST(AddNotViaItem, DroppedItemLeavesNothingBehind) {
  Loaded l;
  Viewer& v = l.t.v;
  // EntryCount is still 2, so these values lie in the very entry the next item will use.
  v.route.NotVia.ExcludedStation[3] = 4;  // left over from an earlier request
  v.route.NotVia.LinkEndA[3] = 2;
  EXPECT_FALSE(AddNotViaItem(v, "NOCALL"));
  // The entry is cleared before the text is parsed, so the refusal wipes the old values too.
  EXPECT_EQ(EntryAt(v, 3), Entry{});
  v.route.NotVia.ExcludedStation[3] = 4;
  // A link must also remove an old station number: NotViaLine looks at the station first and would
  // otherwise print that instead of the link.
  EXPECT_TRUE(AddNotViaItem(v, "QQ0AA/QQ0CC"));
  EXPECT_EQ(EntryAt(v, 3), (Entry{0, 1, 4}));
}

TEST(AddNotViaItem, NothingBeforeStartAndDestinationAreChosen) {
  // Counts 0 and 1 would make the item entry 1 or 2, which are reserved.
  for (int count : {0, 1}) {
    Loaded l;
    Viewer& v = l.t.v;
    v.route.NotVia.EntryCount = static_cast<int16_t>(count);
    EXPECT_FALSE(AddNotViaItem(v, "QQ0AA"));
    EXPECT_EQ(v.route.NotVia.EntryCount, count);
    EXPECT_EQ(EntryAt(v, 1), Entry{});
    EXPECT_EQ(EntryAt(v, 2), Entry{});
  }
}

TEST(AddNotViaItem, NothingBeyondEntryFifty) {
  Loaded l;
  Viewer& v = l.t.v;
  // Fills entries 3 to 50, 48 items. Repeating the same station is accepted; duplicates are not
  // filtered.
  for (int j = 3; j <= 50; ++j) ASSERT_TRUE(AddNotViaItem(v, "QQ0BB")) << j;
  EXPECT_EQ(v.route.NotVia.EntryCount, 50);
  // The next entry would be 51, so both item forms are refused and entry 50 keeps its station.
  EXPECT_FALSE(AddNotViaItem(v, "QQ0CC"));
  EXPECT_FALSE(AddNotViaItem(v, "QQ0AA/QQ0CC"));
  EXPECT_EQ(v.route.NotVia.EntryCount, 50);
  EXPECT_EQ(EntryAt(v, 50), (Entry{3, 0, 0}));
}

TEST(LoadNotViaFile, FileContents) {
  struct Case {
    const char* name;
    std::string fileName;
    std::string bytes;
    std::vector<Entry> entries;  // from entry 3 on
  };
  // A refused line does not end the loading, and the next accepted item takes the entry it left
  // free. In the Ctrl-Z case QQ0LONGCL still counts, while the QQ0AA behind the Ctrl-Z is not
  // read.
  const std::vector<Case> cases = {
      {"unknown call in the middle",
       "hopwatch.n_v",
       "QQ0AA\r\nNOCALL\r\nQQ0CC\r\n",
       {{1, 0, 0}, {4, 0, 0}}},
      {"link with unknown second end",
       "hopwatch.n_v",
       "QQ0AA/NOCALL\r\nQQ0BB/QQ0CC\r\n",
       {{0, 3, 4}}},
      {"two calls without slash", "hopwatch.n_v", "QQ0AA QQ0BB\r\n", {}},
      {"lower case and a leading blank", "hopwatch.n_v", "qq0bb\r\n QQ0CC\r\n", {{3, 0, 0}}},
      {"empty line, last line without line end", "hopwatch.n_v", "\r\nQQ0CC", {{4, 0, 0}}},
      {"line ends CR, LF, CR LF and Ctrl-Z",
       "hopwatch.n_v",
       "QQ0AA\rQQ0BB\nQQ0CC\r\nQQ0LONGCL\x1AQQ0AA\r\n",
       {{1, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}}},
      {"name in other letter case", "HOPWATCH.N_V", "QQ0BB\r\n", {{3, 0, 0}}},
      {"other file name", "hopwatch.nv", "QQ0BB\r\n", {}},
      {"empty file", "hopwatch.n_v", "", {}},
  };
  for (const Case& c : cases) {
    Loaded l;
    WriteFile(l.d.dir / c.fileName, c.bytes);
    Viewer& v = l.t.v;
    LoadNotViaFile(v);
    // Stops the test on a wrong count, since comparing the entries one by one would then mean
    // little.
    ASSERT_EQ(v.route.NotVia.EntryCount, 2 + static_cast<int>(c.entries.size())) << c.name;
    for (size_t k = 0; k < c.entries.size(); ++k) {
      EXPECT_EQ(EntryAt(v, 3 + static_cast<int>(k)), c.entries[k]) << c.name << " item " << k;
    }
    // Refused lines and absent files are passed over without any console output.
    EXPECT_EQ(l.t.console.data, "") << c.name;
  }
}

TEST(LoadNotViaFile, MissingOrUnopenableFileIsNoError) {
  Loaded missing;
  LoadNotViaFile(missing.t.v);
  EXPECT_EQ(missing.t.v.route.NotVia.EntryCount, 2);
  // A directory bearing the file's name takes the same quiet way out as a missing file.
  Loaded directory;
  ASSERT_EQ(::mkdir((directory.d.dir / "hopwatch.n_v").c_str(), 0755), 0);
  LoadNotViaFile(directory.t.v);
  EXPECT_EQ(directory.t.v.route.NotVia.EntryCount, 2);
  EXPECT_EQ(directory.t.console.data, "");
}

TEST(LoadNotViaFile, AppendsAfterItemsInUseUpToEntryFifty) {
  std::string thirty;
  // Even k gives a link and odd k a station, so the kind of an entry shows which line of the file
  // filled it.
  for (int k = 0; k < 30; ++k) thirty += k % 2 ? "QQ0CC\r\n" : "QQ0AA/QQ0BB\r\n";
  Loaded l;
  WriteFile(l.d.dir / "hopwatch.n_v", thirty);
  Viewer& v = l.t.v;
  for (const char* item : {"QQ0AA", "QQ0BB", "QQ0LONGCL"}) ASSERT_TRUE(AddNotViaItem(v, item));
  LoadNotViaFile(v);
  // Three items fill entries 3 to 5 and the file fills 6 to 35. Entry 6 comes from k = 0, a link,
  // and entry 35 from k = 29, a station.
  EXPECT_EQ(v.route.NotVia.EntryCount, 35);
  EXPECT_EQ(EntryAt(v, 5), (Entry{5, 0, 0}));
  EXPECT_EQ(EntryAt(v, 6), (Entry{0, 1, 3}));
  EXPECT_EQ(EntryAt(v, 35), (Entry{4, 0, 0}));
  LoadNotViaFile(v);  // 30 more, of which 15 fit
  EXPECT_EQ(v.route.NotVia.EntryCount, 50);
  // Entries 36 to 50 take k = 0 to 14 of the second pass, so the last one is a link again.
  EXPECT_EQ(EntryAt(v, 50), (Entry{0, 1, 3}));
}

}  // namespace
}  // namespace hop
