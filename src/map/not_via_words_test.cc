#include <gtest/gtest.h>

#include "map/collect_network.h"

namespace hop {
namespace {

TEST(NotViaWords, AsHopwatchTakesItsCommandLine) {
  using Words = std::vector<std::string>;
  struct Case {
    Words items;
    Words expected;
  } cases[] = {
      {{}, {}},
      {{"X"}, {"X"}},
      {{"X/Y", "Z"}, {"X/Y", "Z"}},
      {{"X", "/", "Y"}, {}},  // a link typed with blanks: all three dropped
      {{"Z", "X", "/", "Y"}, {"Z"}},
      {{"Z", "C"}, {"Z"}},  // the connect-script word is no item
      {{"C"}, {}},
      {{"Z", "X", "/", "Y", "C"}, {"Z"}},
      {{"C", "Z"}, {}},  // a single character before the last word drops the last three
  };
  for (const Case& c : cases) {
    std::string name;
    for (const std::string& w : c.items) name += "[" + w + "]";
    EXPECT_EQ(NotViaWords("QQ0AA", "QQ3FF", c.items), c.expected) << name;
  }
  // A one-character destination before a last item drops words 2..4: nothing is left.
  EXPECT_EQ(NotViaWords("QQ0AA", "B", {"X"}), Words{});
}

}  // namespace
}  // namespace hop
