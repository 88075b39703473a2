// Upper-casing and the small text helpers of code page 437 texts.
#include "common/cp437.h"

#include <gtest/gtest.h>

namespace hop {
namespace {

TEST(UpcaseCharTest, LettersUmlautsAndWhatStays) {
  struct Case {
    unsigned char in, out;
  } cases[] = {
      {'a', 'A'}, {'z', 'Z'}, {'m', 'M'},  // ASCII letters
      {'A', 'A'}, {'Z', 'Z'}, {'0', '0'},  // already capital, digits
      {'`', '`'}, {'{', '{'}, {'@', '@'},  // neighbours of the letter ranges
      {132, 142}, {148, 153}, {129, 154},  // ä ö ü
      {142, 142}, {153, 153}, {154, 154},  // Ä Ö Ü stay
      {225, 225},                          // ß stays
      {130, 130}, {131, 131}, {133, 133},  // é â à stay
      {134, 134}, {135, 135}, {164, 164},  // å ç ñ stay
      {0, 0},     {255, 255}, {26, 26},
  };
  for (const Case& c : cases) EXPECT_EQ(UpcaseChar(c.in), c.out) << int(c.in);
}

TEST(UpcaseTextTest, WholeTextInPlace) {
  std::string text =
      "qq0abc stra\xE1"
      "e \x84\x94\x81 caf\x82 -/1";
  UpcaseText(text);
  EXPECT_EQ(text,
            "QQ0ABC STRA\xE1"
            "E \x8E\x99\x9A CAF\x82 -/1");
  EXPECT_EQ(Upcased("m\x81nchen"), "M\x9ANCHEN");
}

TEST(TextHelpersTest, FitAlignAndBlanks) {
  EXPECT_EQ(FitText("QQ0A", 9), "QQ0A     ");
  EXPECT_EQ(FitText("QQ0ABCDEFGH", 9), "QQ0ABCDEF");
  EXPECT_EQ(FitText("", 4), "    ");
  EXPECT_EQ(RightAlignText("438.300", 9), "  438.300");
  EXPECT_EQ(RightAlignText("1234567890", 9), "123456789");
  EXPECT_EQ(RightAlignText("", 3), "   ");
  EXPECT_EQ(RemoveBlanks(" q q0 , a\tb "), "qq0,a\tb");
  EXPECT_EQ(RightAlignNumber(9600, 6), "  9600");
  EXPECT_EQ(RightAlignNumber(-5, 6), "    -5");
  EXPECT_EQ(RightAlignNumber(1234567, 6), "1234567");
}

}  // namespace
}  // namespace hop
