/*
 * Checks that link and station codes lead to the expected words, dashes and colours, including
 * codes beyond the tables such as 9 and 15.
 */
#include "map/map_styles.h"

#include <gtest/gtest.h>

namespace hop {
namespace {

TEST(MapStyles, FollowTheCodes) {
  EXPECT_STREQ(LinkStyleFor(0).word, "in Betrieb");
  EXPECT_STREQ(LinkStyleFor(0).dash, "");
  EXPECT_STREQ(LinkStyleFor(1).dash, LinkStyleFor(3).dash);  // planned and defective: dashed
  EXPECT_STRNE(LinkStyleFor(1).dash, "");
  EXPECT_STREQ(LinkStyleFor(2).dash, LinkStyleFor(5).dash);  // in test and unstable: dotted
  EXPECT_STRNE(LinkStyleFor(2).dash, LinkStyleFor(1).dash);
  EXPECT_STREQ(LinkStyleFor(4).dash, "");
  EXPECT_STRNE(LinkStyleFor(4).color, LinkStyleFor(0).color);  // by wire: its own
  EXPECT_STREQ(LinkStyleFor(9).word, "unbekannt");
  EXPECT_STREQ(StationStyleFor(15).word, "Unbekannt");
  EXPECT_STREQ(StationStyleFor(7).color, StationStyleFor(15).color);
  // b starts at a + 1, so the 28 pairs of different types are compared once; a failure prints its
  // pair.
  for (int a = 0; a < 8; ++a)
    for (int b = a + 1; b < 8; ++b)
      EXPECT_STRNE(StationStyleFor(a).color, StationStyleFor(b).color) << a << " " << b;
}

}  // namespace
}  // namespace hop
