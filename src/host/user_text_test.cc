#include "host/user_text.h"

#include <gtest/gtest.h>

namespace hop {
namespace {

using namespace std::string_literals;

// The s suffix keeps the NUL inside the string; without it the literal would end there. A NUL
// after CR belongs to the line end, while one inside a line just vanishes, so x, NUL, y gives
// "xy".
TEST(LineAssembler, EachLineEndFormEndsOneLine) {
  struct Case {
    std::string input;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\rb\r", {"a", "b"}}, {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}}, {"a\r\0b\r"s, {"a", "b"}},
      {"\r\r", {"", ""}},     {"\n\r", {"", ""}},  // LF then CR: two empty lines
      {"\r\n\n", {"", ""}},                        // CR LF then LF
      {"no end", {}},         {"x\0y\r"s, {"xy"}},
  };
  for (const auto& c : cases) {
    LineAssembler a;
    std::vector<std::string> got;
    a.Feed(c.input, got);
    EXPECT_EQ(got, c.lines) << c.input;
  }
}

// With a limit of 4, "efgh" and "ij" are dropped although they arrive in different calls. The LF
// that opens the third call must not produce an empty line before "k".
TEST(LineAssembler, KeepsOnlyTheFirstBytesOfALongLineAndSurvivesSplits) {
  LineAssembler a(4);
  std::vector<std::string> got;
  a.Feed("abcdefgh", got);
  a.Feed("ij\r", got);
  a.Feed("\nk", got);  // the LF of the CR LF split across two reads
  a.Feed("\r", got);
  EXPECT_EQ(got, (std::vector<std::string>{"abcd", "k"}));
}

TEST(UserCodec, ConvertsLineEndsAndCharacterSet) {
  UserCodec tcp{ConsoleCharset::Named("UTF-8"), "\r\n"};
  UserCodec stdio{ConsoleCharset::Named("CP437"), "\r"};
  // The four code page 437 bytes are the letters ä, ö, ü and ß, each two bytes long in UTF-8.
  EXPECT_EQ(tcp.ToUser("\r\x84\x94\x81\xE1\r"), "\r\n\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\r\n");
  EXPECT_EQ(stdio.ToUser("\r\x84\r"), "\r\x84\r");
  EXPECT_EQ(tcp.FromUser("\xC3\xA4x"), "\x84x");
  EXPECT_EQ(stdio.FromUser("\x84x"), "\x84x");
  EXPECT_EQ(tcp.FromUser(std::string(300, 'a')), std::string(255, 'a'));
  // 255 characters that take two bytes each in UTF-8 still make 255 characters.
  std::string wide;
  for (int i = 0; i < 300; ++i) wide += "\xC3\xA4";
  // 1020 bytes hold 510 such characters, so the cut to 255 happens after conversion.
  EXPECT_EQ(tcp.FromUser(wide.substr(0, kUserLineBytes)), std::string(255, '\x84'));
}

TEST(ExpandPrompt, ReplacesOnlyTheTwoPlaceholders) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"\r%c de %y >", "\rQQ1ABC de QQ9HH >"},
      {"%c%c", "QQ1ABCQQ1ABC"},
      {"100% %x %", "100% %x %"},
      {"%%c", "%QQ1ABC"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ExpandPrompt(c.in, "QQ1ABC", "QQ9HH"), c.out) << c.in;
}

// What looks like a call: a menu key typed at the call prompt ("s", "q") is no call.
TEST(CheckCallSign, TakesOnlyWhatLooksLikeACall) {
  struct Case {
    std::string in;
    std::optional<std::string> out;
  } cases[] = {
      {"qq1abc", "QQ1ABC"},
      {"  QQ1ABC-15 ", "QQ1ABC-15"},
      {"QQ1ABC-0", "QQ1ABC-0"},
      {"QQ1ABC-9", "QQ1ABC-9"},
      {"QQ1ABC/P", "QQ1ABC/P"},
      {"QQ1ABC/MM", "QQ1ABC/MM"},
      {"9Q1A", "9Q1A"},
      {"Q1", "Q1"},
      {"QQ1ABCDEF", "QQ1ABCDEF"},  // nine characters
      {"QQ1ABC/QR", "QQ1ABC/QR"},
      {"s", std::nullopt},
      {"q", std::nullopt},
      {"HOPHOST", std::nullopt},    // no digit
      {"123456789", std::nullopt},  // no letter
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"QQ1 ABC", std::nullopt},
      {"QQ1ABCDEFG", std::nullopt},  // ten
      {"QQ1ABC-16", std::nullopt},
      {"QQ1ABC-05", std::nullopt},
      {"QQ1ABC-", std::nullopt},
      {"QQ1ABC/", std::nullopt},
      {"QQ1ABC-1/P", std::nullopt},
      {"QQ1ABC--1", std::nullopt},
      {"QQ1-ABC", std::nullopt},
      {"-1", std::nullopt},
      {"/P", std::nullopt},
      {"QQ/1ABC", std::nullopt},  // no digit before the suffix
      {"%c", std::nullopt},
      {"QQ1\x84", std::nullopt},
      {"QQ1X\x7f", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckCallSign(c.in), c.out) << c.in;
}

// The command line's calls (--call, --stdio) may be names: the host's default is HOPHOST.
TEST(CheckCallWord, TakesNamesOfLettersDigitsDashAndSlash) {
  struct Case {
    std::string in;
    std::optional<std::string> out;
  } cases[] = {
      {"hophost", "HOPHOST"}, {" QQ1ABC-7 ", "QQ1ABC-7"}, {"123456789", "123456789"},
      {"GUEST", "GUEST"},     {"QQ1 ABC", std::nullopt},  {"QQ1ABCDEFG", std::nullopt},
      {"", std::nullopt},     {"%y", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckCallWord(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace hop
