// UTF-8 lines of the text files: which lines count as UTF-8, their conversion to code page 437,
// and the table of code page 437 against the system's own converter.
#include "common/utf8_line.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace hop {
namespace {

struct Case {
  std::string in;
  std::string out;
  bool utf8;
  int unmapped;
  bool mixed;
};

TEST(ConvertUtf8LineTest, WhichLinesAreUtf8AndWhatTheyBecome) {
  const Case cases[] = {
      // Valid UTF-8 with multi-byte characters: converted.
      {"M\xC3\xBChlberg", "M\x81hlberg", true, 0, false},
      {"Stra\xC3\x9F"
       "e, \xC3\x84\xC3\x96\xC3\x9C \xC3\xA4\xC3\xB6",
       "Stra\xE1"
       "e, \x8E\x99\x9A \x84\x94",
       true, 0, false},
      {"820 m \xC3\xBC. NN, 12\xC2\xB0, \xC2\xB5, \xC2\xA0", "820 m \x81. NN, 12\xF8, \xE6, \xFF",
       true, 0, false},
      {"\xE2\x94\x9C\xE2\x95\x9D \xCE\xB1\xCF\x80", "\xC3\xBC \xE0\xE3", true, 0, false},
      // Characters without a code page 437 form become "?", one per character.
      {"5 \xE2\x82\xAC", "5 ?", true, 1, false},
      {"\xF0\x9F\x98\x80!", "?!", true, 1, false},
      {"\xE2\x98\xBA \xE2\x8C\x82", "? ?", true, 2, false},  // never a control code or DEL
      {"\xC2\x85", "?", true, 1, false},                     // a C1 control
      // No multi-byte character: as it is.
      {"QQ0ABC   ,1,OK", "QQ0ABC   ,1,OK", false, 0, false},
      {"", "", false, 0, false},
      // Code page 437 text with umlauts is no valid UTF-8: as it is.
      {"M\x81hlberg, Stra\xE1"
       "e, \x84\x94\x81 \x8E\x99\x9A",
       "M\x81hlberg, Stra\xE1"
       "e, \x84\x94\x81 \x8E\x99\x9A",
       false, 0, false},
      // Invalid forms: overlong, surrogate, beyond U+10FFFF, lone lead byte, stray continuation.
      {"\xC0\xAF", "\xC0\xAF", false, 0, false},
      {"\xE0\x80\xAF", "\xE0\x80\xAF", false, 0, false},
      {"\xED\xA0\x80", "\xED\xA0\x80", false, 0, false},
      {"\xF4\x90\x80\x80", "\xF4\x90\x80\x80", false, 0, false},
      {"A\xC3", "A\xC3", false, 0, false},
      // UTF-8 characters beside bytes that are no UTF-8: left as code page 437, but noticed.
      {"M\xC3\xBChlberg \x84", "M\xC3\xBChlberg \x84", false, 0, true},
      {"\x84 M\xC3\xBChlberg", "\x84 M\xC3\xBChlberg", false, 0, true},
      {"M\xC3\xBChlberg\xC3", "M\xC3\xBChlberg\xC3", false, 0, true},
  };
  for (const Case& c : cases) {
    std::string line = c.in;
    Utf8LineFacts facts = ConvertUtf8Line(line, false);
    EXPECT_EQ(line, c.out) << c.in;
    EXPECT_EQ(facts.utf8, c.utf8) << c.in;
    EXPECT_EQ(facts.unmapped, c.unmapped) << c.in;
    EXPECT_EQ(facts.mixed, c.mixed) << c.in;
  }
}

// A line cut short by the reader may end inside a character: that piece is dropped.
TEST(ConvertUtf8LineTest, CutLineMayEndInsideACharacter) {
  for (std::string tail : {"\xC3", "\xE2\x82", "\xF0\x9F\x98"}) {
    std::string line = "M\xC3\xBChlberg" + tail;
    Utf8LineFacts facts = ConvertUtf8Line(line, true);
    EXPECT_TRUE(facts.utf8);
    EXPECT_EQ(line, "M\x81hlberg");
  }
  // Only at the very end: an invalid byte before it still makes the line no UTF-8.
  std::string line = "M\xC3\xBC\xC3hlberg\xC3";
  EXPECT_FALSE(ConvertUtf8Line(line, true).utf8);
  EXPECT_EQ(line, "M\xC3\xBC\xC3hlberg\xC3");
}

std::string Utf8Of(char32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

// The table agrees with the C library's own CP437 converter, and every character of code page
// 437 from 0x80 on comes back as its byte.
TEST(Cp437CodePointTest, AgreesWithIconvAndConvertsBack) {
  iconv_t cd = iconv_open("UTF-32LE", "CP437");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  for (int c = 0x20; c < 0x100; ++c) {
    char in = static_cast<char>(c);
    char out[8];
    char* inp = &in;
    char* outp = out;
    size_t inleft = 1, outleft = sizeof out;
    ASSERT_NE(iconv(cd, &inp, &inleft, &outp, &outleft), static_cast<size_t>(-1)) << c;
    auto b = [&](int k) { return static_cast<char32_t>(static_cast<unsigned char>(out[k])); };
    char32_t expected = b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
    EXPECT_EQ(Cp437CodePoint(static_cast<unsigned char>(c)), expected) << c;
    if (c >= 0x80) {
      std::string line = Utf8Of(expected);
      Utf8LineFacts facts = ConvertUtf8Line(line, false);
      EXPECT_TRUE(facts.utf8) << c;
      EXPECT_EQ(line, std::string(1, static_cast<char>(c))) << c;
    }
  }
  iconv_close(cd);
}

// Whatever code page 437 text a list writer writes, the reader gives back the same characters:
// every pair and triple of characters of 0x80 and above beside ASCII and control codes, also
// those whose bytes look like UTF-8 ("\xC3\x84" is a box-drawing character and a letter in code
// page 437, a letter with a ring in UTF-8).
TEST(LineThatReadsBackTest, EveryCodePage437LineReadsBackAsItsCharacters) {
  auto check = [](const std::string& line) {
    std::string written = LineThatReadsBack(line);
    EXPECT_EQ(written == line, !LooksLikeUtf8(line)) << testing::PrintToString(line);
    std::string read = written;
    ConvertUtf8Line(read, false);
    ASSERT_EQ(read, line) << testing::PrintToString(line);
  };
  for (int a = 0x80; a <= 0xFF; ++a)
    for (int b = 0x80; b <= 0xFF; ++b) {
      check(std::string{'Q', static_cast<char>(a), static_cast<char>(b), '\x01', 'x'});
      for (int c : {0x80, 0x9F, 0xBF})
        check({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)});
    }
  EXPECT_EQ(LineThatReadsBack("\xC3\x84rger"), "\xE2\x94\x9C\xC3\xA4rger");
  EXPECT_EQ(LineThatReadsBack("M\x81hlberg"), "M\x81hlberg");
  EXPECT_EQ(LineThatReadsBack("plain"), "plain");
}

}  // namespace
}  // namespace hop
