// The console converts UTF-8 itself: the same texts as the C library's converter gives, for
// every code page 437 byte out, and for text in (valid sequences, and every kind of broken one:
// lone continuation bytes, sequences cut short, too long forms, surrogates, code points beyond
// 0x10FFFF), each byte that begins no valid sequence giving one "?".
#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <random>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/utf8_line.h"

namespace hop {
namespace {

// Converts with iconv the way the console did before: an unconvertible or broken byte is
// skipped and gives "?".
std::string Iconv(const char* to, const char* from, std::string_view text) {
  iconv_t cd = iconv_open(to, from);
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  std::string result;
  std::vector<char> in(text.begin(), text.end());
  char* inp = in.data();
  size_t inleft = in.size();
  char out[256];
  while (inleft > 0) {
    char* outp = out;
    size_t outleft = sizeof out;
    size_t r = iconv(cd, &inp, &inleft, &outp, &outleft);
    result.append(out, static_cast<size_t>(outp - out));
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      ++inp;
      --inleft;
      result += '?';
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return result;
}

TEST(ConsoleUtf8Test, EveryByteAsTheCLibraryHasIt) {
  ConsoleCharset utf8 = ConsoleCharset::Named("UTF-8");
  for (int c = 0; c < 256; ++c) {
    std::string byte(1, static_cast<char>(c));
    EXPECT_EQ(utf8.FromCp437(byte), Iconv("UTF-8", "CP437", byte)) << c;
    std::string back = Iconv("CP437", "UTF-8", Iconv("UTF-8", "CP437", byte));
    EXPECT_EQ(utf8.ToCp437(utf8.FromCp437(byte)), back) << c;
  }
}

// What the console made of UTF-8 text with iconv: the code points as iconv decodes them, a byte
// that begins no convertible character giving one "?", then each code point's code page 437
// byte, or "?".
std::string ToCp437ThroughIconv(const std::string& text) {
  iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
  std::u32string codePoints;
  std::vector<char> in(text.begin(), text.end());
  char* inp = in.data();
  size_t inleft = in.size();
  char out[1024];
  while (inleft > 0) {
    char* outp = out;
    size_t outleft = sizeof out;
    size_t r = iconv(cd, &inp, &inleft, &outp, &outleft);
    size_t produced = static_cast<size_t>(outp - out);
    for (size_t i = 0; i + 4 <= produced; i += 4) {
      char32_t cp = 0;
      for (int k = 3; k >= 0; --k) cp = cp << 8 | static_cast<unsigned char>(out[i + k]);
      codePoints += cp;
    }
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      ++inp;
      --inleft;
      codePoints += U'?';
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  std::string result;
  for (char32_t cp : codePoints) {
    char byte = '?';
    for (int c = 0; c < 256; ++c)
      if (Cp437CodePoint(static_cast<unsigned char>(c)) == cp) {
        byte = static_cast<char>(c);
        break;
      }
    result += byte;
  }
  return result;
}

TEST(ConsoleUtf8Test, TextInAsTheCLibraryDecodesIt) {
  ConsoleCharset utf8 = ConsoleCharset::Named("UTF-8");
  std::vector<std::string> texts;
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b)
      texts.push_back(std::string{static_cast<char>(a), static_cast<char>(b)});
  const int seconds[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xFF};
  for (int a = 0xE0; a <= 0xFF; ++a)
    for (int b : seconds)
      for (int c : seconds)
        for (const char* after : {"", "\x80", "\x80\x80", "x"})
          texts.push_back(
              std::string{static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)} +
              after);
  std::mt19937 random(437);
  const std::string pieces[] = {"a",
                                "\xC3\xA4",
                                "\xC3",
                                "\x80",
                                "\xE2\x82\xAC",
                                "\xE2\x82",
                                "\xF0\x9F\x98\x80",
                                "\xF4\x90\x80\x80",
                                "\xED\xA0\x80",
                                "\xFF"};
  for (int i = 0; i < 5000; ++i) {
    std::string text;
    for (int k = static_cast<int>(random() % 12); k > 0; --k) text += pieces[random() % 10];
    texts.push_back(text);
  }
  for (const std::string& text : texts)
    ASSERT_EQ(utf8.ToCp437(text), ToCp437ThroughIconv(text)) << testing::PrintToString(text);
}

}  // namespace
}  // namespace hop
