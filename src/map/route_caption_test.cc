/*
 * Checks the two caption functions on sample route lines: LinkSymbolSpans has to return whole link
 * symbols, and WrapCaptionLine has to break a line around them.
 */
#include "map/route_caption.h"

#include <gtest/gtest.h>

namespace hop {
namespace {

TEST(LinkSymbolSpans, EverySymbolOfARouteLine) {
  std::string line = "QQ0A <9600> QQ1B (4800) QQ2C <>-X-<> QQ3D <---> QQ4E < ??? > QQ5F <-1> Q(7)";
  std::vector<std::string> found;
  for (auto [b, e] : LinkSymbolSpans(line)) found.push_back(line.substr(b, e - b));
  EXPECT_EQ(found, (std::vector<std::string>{"<9600>", "(4800)", "<>-X-<>", "<--->", "< ??? >",
                                             "<-1>", "(7)"}));
  EXPECT_TRUE(LinkSymbolSpans("Route von QQ0A nach QQ5F").empty());
  // Near misses: an empty pair of angle brackets, a letter in parentheses and a bracket that is
  // not closed.
  EXPECT_TRUE(LinkSymbolSpans("<> (x) <12").empty());
}

TEST(WrapCaptionLine, BreaksOnlyBetweenCallsAndSymbols) {
  std::string line = "QQ0AAAA <>-X-<> QQ1BBBB < ??? > QQ2CCCC";
  // Calls and symbols are 7 characters long, so three with their blanks take 23 and two take 15;
  // width 18 therefore holds two.
  struct Case {
    size_t width;
    std::vector<std::string> pieces;
  } cases[] = {
      {100, {line}},
      {23, {"QQ0AAAA <>-X-<> QQ1BBBB", "< ??? > QQ2CCCC"}},
      {18, {"QQ0AAAA <>-X-<>", "QQ1BBBB < ??? >", "QQ2CCCC"}},
      {10, {"QQ0AAAA", "<>-X-<>", "QQ1BBBB", "< ??? >", "QQ2CCCC"}},
      {3, {"QQ0AAAA", "<>-X-<>", "QQ1BBBB", "< ??? >", "QQ2CCCC"}},  // none is cut
  };
  for (const Case& c : cases) EXPECT_EQ(WrapCaptionLine(line, c.width), c.pieces) << c.width;
}

}  // namespace
}  // namespace hop
