// The lists as the comparison takes them: what the build's halving search finds, and the
// lookup of calls and connections.
#include "heard/heard_lists.h"

#include <gtest/gtest.h>

#include "builder/builder_tables.h"
#include "common/find_station.h"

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

}  // namespace
}  // namespace hop
