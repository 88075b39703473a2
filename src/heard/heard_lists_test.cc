// The lists as the comparison takes them: what the build's halving search finds, and the
// lookup of calls and connections.
#include "heard/heard_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder/builder_tables.h"
#include "common/find_station.h"
#include "util/e2e.h"

namespace hop {
namespace {

// ReadListedNetwork asks the halving search for each station only where the calls are not in
// strict order: in a table in order the search finds every place, whatever its size.
TEST(ListedNetwork, HalvingSearchFindsEveryPlaceOfATableInOrder) {
  long missed = 0;
  for (long n = 1; n <= kStationSlotCap; ++n)
    for (long i = 1; i <= n; ++i)
      missed += HalvingSearch(n, [&](long p) { return p < i ? -1 : (p > i ? 1 : 0); }) != i;
  EXPECT_EQ(missed, 0);
}

TEST(ListedNetwork, LookupFindsEachCallAndConnectionOnlyAsListed) {
  ListedNetwork n;
  n.calls = {"QQ0AA", "QQ0AB", "QQ0BB", "QQ0BB-1"};
  n.connections = {{"QQ0AA", "QQ0BB", 0, "2601", 9600, false},
                   {"QQ0AB", "QQ0BB-1", 0, "2601", 9600, true}};
  ListedLookup lookup(n);
  struct Case {
    const char* call;
    int at;
  } calls[] = {{"QQ0AA", 0}, {"QQ0BB-1", 3}, {"QQ0BB", 2}, {"QQ0B", -1}, {"QQ0BB-2", -1}, {"", -1}};
  for (const Case& c : calls) EXPECT_EQ(lookup.Call(c.call), c.at) << c.call;
  EXPECT_EQ(lookup.Connection("QQ0AA", "QQ0BB"), 0);
  EXPECT_EQ(lookup.Connection("QQ0AB", "QQ0BB-1"), 1);
  EXPECT_EQ(lookup.Connection("QQ0BB", "QQ0AA"), -1);  // only in byte order
  EXPECT_EQ(lookup.Connection("QQ0AA", "QQ0BB-1"), -1);
  EXPECT_EQ(lookup.Connection("QQ0AAQQ0BB", ""), -1);  // the two calls stay apart
  ListedNetwork empty;
  ListedLookup none(empty);
  EXPECT_EQ(none.Call("QQ0AA"), -1);
  EXPECT_EQ(none.Connection("QQ0AA", "QQ0BB"), -1);
}

// A station line of the lists and a link line.
std::string Station(const std::string& call) {
  return call + std::string(call.size() < 9 ? 9 - call.size() : 0, ' ') +
         ",1,OK,2601,DI,TH,TN,  438.300,  9600,QQ1XY ,JN48QM,Ort,Knoten\r\n";
}
std::string Link(const std::string& a, const std::string& b, const char* status = "OK",
                 const char* stand = "2601") {
  return a + "," + b + "," + status + "," + stand + ",  9600\r\n";
}

// The network as the comparison takes it, but which call each line names first, which only the
// lists tell: to see the two sources alike.
std::string Shown(const ListedNetwork& n) {
  std::string text = std::to_string(n.entries) + " entries, " + std::to_string(n.orderWarnings) +
                     " out of order; calls";
  for (const std::string& call : n.calls) text += " " + call;
  for (const ListedConnection& c : n.connections)
    text += "\n" + c.callA + "-" + c.callB + " " + std::to_string(c.status) + " " + c.stand + " " +
            std::to_string(c.baud);
  return text;
}

// The fast-load file that hopbuild wrote of the lists gives what the lists give; where it is
// not current, or where two lines of one pair differ (the file does not keep which came last),
// the lists are read.
TEST(ListedNetwork, ACurrentFastLoadFileTellsWhatTheListsTell) {
  struct Case {
    const char* what;
    std::string stations, links;
    bool fromFastFile;
  } cases[] = {
      {"in order", Station("QQ0AA") + Station("QQ0BB") + Station("QQ0CC-2") + Station("QQ1A"),
       Link("QQ0BB", "QQ0AA") + Link("QQ0AA", "QQ0CC-2", "TE", "2612") + Link("QQ1A", "QQ0BB") +
           Link("QQ0CC-2", "QQ0CC-2") + Link("QQ0AA", "QQ9XX"),
       true},
      // QQ0AA behind QQ0BB: the halving search misses QQ0AA, which is then not listed, and the
      // build drops its links.
      {"out of order", Station("QQ0BB") + Station("QQ0AA") + Station("QQ0CC") + Station("QQ0DD"),
       Link("QQ0AA", "QQ0CC") + Link("QQ0CC", "QQ0DD") + Link("QQ0BB", "QQ0DD"), true},
      {"a pair twice, alike", Station("QQ0AA") + Station("QQ0BB") + Station("QQ0CC"),
       Link("QQ0AA", "QQ0BB") + Link("QQ0BB", "QQ0CC") + Link("QQ0BB", "QQ0AA"), true},
      {"a pair twice, apart", Station("QQ0AA") + Station("QQ0BB") + Station("QQ0CC"),
       Link("QQ0AA", "QQ0BB") + Link("QQ0BB", "QQ0CC") + Link("QQ0BB", "QQ0AA", "DF", "2605"),
       false},
      {"no links", Station("QQ0AA"), "", true},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    test::WriteFile(dir / "Hopwatch.STN", c.stations);
    test::WriteFile(dir / "Hopwatch.LNK", c.links);
    test::SetMtime(dir / "Hopwatch.STN", 946684800);
    test::SetMtime(dir / "Hopwatch.LNK", 946684800);
    DataFiles files = FindDataFiles({dir.path(), std::nullopt, ""});
    ListedNetwork lists = ReadListedNetwork(files);
    EXPECT_TRUE(lists.lineOrder);
    // Without a fast-load file, and with one of older lists, the lists are read.
    EXPECT_TRUE(ReadListedNetwork(files, ListedFrom::kCurrentBuild).lineOrder) << c.what;
    test::RunResult built =
        test::Run(test::Binary("hopbuild"), {}, dir.path(), {{"DIGIDATA", std::nullopt}});
    ASSERT_EQ(built.status, 0) << c.what << "\n" << built.out << built.err;
    ListedNetwork fast = ReadListedNetwork(files, ListedFrom::kCurrentBuild);
    EXPECT_EQ(fast.lineOrder, !c.fromFastFile) << c.what;
    EXPECT_EQ(Shown(fast), Shown(lists)) << c.what;
    test::SetMtime(dir / "Hopwatch.LNK", 4102444800);  // the link list renewed since the build
    ListedNetwork stale = ReadListedNetwork(files, ListedFrom::kCurrentBuild);
    EXPECT_TRUE(stale.lineOrder) << c.what;
    EXPECT_EQ(Shown(stale), Shown(lists)) << c.what;
  }
}

// A fast-load file that is cut short, or counts more than a build writes, is not taken.
TEST(ListedNetwork, AFastLoadFileThatIsNotWholeIsNotTaken) {
  test::TempDir dir;
  test::WriteFile(dir / "Hopwatch.STN", Station("QQ0AA") + Station("QQ0BB"));
  test::WriteFile(dir / "Hopwatch.LNK", Link("QQ0AA", "QQ0BB"));
  test::SetMtime(dir / "Hopwatch.STN", 946684800);
  test::SetMtime(dir / "Hopwatch.LNK", 946684800);
  ASSERT_EQ(
      test::Run(test::Binary("hopbuild"), {}, dir.path(), {{"DIGIDATA", std::nullopt}}).status, 0);
  DataFiles files = FindDataFiles({dir.path(), std::nullopt, ""});
  const std::string whole = test::ReadFile(dir / "Hopwatch.FST");
  ASSERT_FALSE(ReadListedNetwork(files, ListedFrom::kCurrentBuild).lineOrder);
  std::string badLink = whole;
  badLink[4 + 2 * 48] = 9;  // the first link from station 9 of 2
  for (const std::string& bytes :
       {whole.substr(0, whole.size() - 1), std::string("\xFF\x7F") + whole.substr(2), badLink}) {
    test::WriteFile(dir / "Hopwatch.FST", bytes);
    test::SetMtime(dir / "Hopwatch.FST", 978307200);
    ListedNetwork n = ReadListedNetwork(files, ListedFrom::kCurrentBuild);
    EXPECT_TRUE(n.lineOrder);
    EXPECT_EQ(n.calls, (std::vector<std::string>{"QQ0AA", "QQ0BB"}));
    EXPECT_EQ(n.connections.size(), 1u);
  }
}

}  // namespace
}  // namespace hop
