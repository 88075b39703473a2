/*
 * Runs XmlText over a table of inputs covering escaping, conversion from code page 437 and control
 * characters.
 */
#include "map/svg_text.h"

#include <gtest/gtest.h>

#include <string>

namespace hop {
namespace {

TEST(XmlText, EscapesAndConverts) {
  // The literal with \x01 is split because the hex escape would otherwise swallow the b.
  struct Case {
    std::string in;
    bool keepLines;
    std::string out;
  } cases[] = {
      {"QQ0AA", false, "QQ0AA"},
      {"a<b&c>d", false, "a&lt;b&amp;c&gt;d"},
      {"\"'", false, "&quot;&apos;"},
      {"M\x81nchen \xF8", false, "M\xC3\xBCnchen \xC2\xB0"},  // code page 437 to UTF-8
      {"a\x01"
       "b\tc",
       false, "a?b\tc"},
      {"eins\nzwei", false, "eins?zwei"},
      {"eins\nzwei", true, "eins\nzwei"},
  };
  for (const Case& c : cases) EXPECT_EQ(XmlText(c.in, c.keepLines), c.out) << c.in;
}

}  // namespace
}  // namespace hop
