// The byte scans against their plain definitions, at every length and place, with the bytes
// that decide next to each other and at the borders of 16-byte pieces.
#include "common/byte_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace hop {
namespace {

TEST(FindLineEndTest, FirstCrLfOrCtrlZ) {
  std::mt19937 random(99);
  const char bytes[] = {
      'a', ' ', '\r', '\n', 26, 0, static_cast<char>(0x8D), static_cast<char>(0x9A)};
  for (int trial = 0; trial < 20000; ++trial) {
    std::string text(random() % 70, 'x');
    for (char& c : text)
      if (random() % 8 == 0) c = bytes[random() % sizeof bytes];
    size_t expected = text.find_first_of(std::string("\r\n\x1A", 3));
    if (expected == std::string::npos) expected = text.size();
    bool high = false, expectedHigh = false;
    for (size_t i = 0; i < expected; ++i)
      expectedHigh |= static_cast<unsigned char>(text[i]) >= 0x80;
    ASSERT_EQ(FindLineEnd(text.data(), text.size(), high), expected) << trial;
    ASSERT_EQ(high, expectedHigh) << trial;
  }
}

TEST(KindsOf16Test, CommasBlanksAndChangingBytes) {
  for (int c = 0; c < 256; ++c) {
    for (int at = 0; at < 16; ++at) {
      char bytes[16];
      for (int i = 0; i < 16; ++i) bytes[i] = 'X';
      bytes[at] = static_cast<char>(c);
      ByteKinds k = KindsOf16(bytes);
      unsigned bit = 1u << at;
      ASSERT_EQ(k.commas, c == ',' ? bit : 0u) << c;
      ASSERT_EQ(k.blanks, c == ' ' ? bit : 0u) << c;
      bool changing = (c >= 'a' && c <= 'z') || c >= 128;
      ASSERT_EQ(k.changing, changing ? bit : 0u) << c;
    }
  }
}

}  // namespace
}  // namespace hop
