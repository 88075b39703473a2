/*
 * Checks with a table of texts where ScanViewerNumber stops and whether it reports failure there.
 */
#include "viewer/core/command_line.h"

#include <gtest/gtest.h>

namespace hop {
namespace {

TEST(ScanViewerNumber, WhereTheScanEnds) {
  // "1E" fails at its end because nothing follows the exponent letter, while "1EX" ends well at 2:
  // once a character follows, exponent digits are optional. "E5" fails at 0, since neither a digit
  // nor a point comes before the E.
  struct Case {
    const char* text;
    size_t end;
    bool ok;
  } cases[] = {
      {"438.2    ", 5, true}, {"438      ", 3, true},  {"-        ", 1, false},
      {"123456789", 9, true}, {"JN48QM   ", 0, false}, {"48", 2, true},
      {"A8", 0, false},       {"+5", 2, true},         {"-.", 2, true},
      {"5.", 2, true},        {".5", 2, true},         {".", 1, true},
      {"1E", 2, false},       {"1E+", 3, false},       {"1E5", 3, true},
      {"1e-5 ", 4, true},     {"1EX", 2, true},        {"E5", 0, false},
      {"  12", 4, true},      {"   ", 3, false},       {"", 0, false},
      {"+", 1, false},        {"+-1", 1, false},       {"1.2.3", 3, true},
      {"12X", 2, true},       {"-.5e+10 x", 7, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    NumberScan s = ScanViewerNumber(c.text);
    EXPECT_EQ(s.end, c.end);
    EXPECT_EQ(s.ok, c.ok);
  }
}

}  // namespace
}  // namespace hop
