/*
 * Checks the encoded bytes against hand-written ones, then a round trip, cut-off input and the
 * header's length rules. The decoder tests build their input with the encoder, so the
 * byte-for-byte test is what ties both to the actual layout.
 */
#include "common/agw_frame.h"

#include <gtest/gtest.h>

namespace hop {
namespace {

std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s += static_cast<char>(c);
  return s;
}

TEST(AgwFrame, EncodesTheHeaderByteForByte) {
  std::string got = EncodeAgwFrame(AgwFrame{1, 'D', 0xF0, "QQ9HOP", "QQ1ABC-7", "ab"});
  std::string want = Bytes({1, 0, 0, 0, 'D', 0, 0xF0, 0}) + "QQ9HOP" + std::string(4, '\0') +
                     "QQ1ABC-7" + std::string(2, '\0') + Bytes({2, 0, 0, 0, 0, 0, 0, 0}) + "ab";
  EXPECT_EQ(got, want);
  EXPECT_EQ(got.size(), kAgwHeaderSize + 2);
  // A call longer than its field is cut to the field.
  EXPECT_EQ(EncodeAgwFrame(AgwFrame{0, 'X', 0, "ABCDEFGHIJKL", "", ""}).substr(8, 10),
            "ABCDEFGHIJ");
}

TEST(AgwFrame, DecodesWhatItEncodesAndWaitsForWholeFrames) {
  AgwFrame f{0, 'C', 0, "QQ1ABC", "QQ9HOP", "*** CONNECTED To Station QQ1ABC\r"};
  // A NUL inside the data must survive: the length field bounds the data, not a terminator as with
  // the calls.
  f.Data += '\0';
  std::string bytes = EncodeAgwFrame(f) + "rest";
  DecodedAgwFrame d = DecodeAgwFrame(bytes);
  ASSERT_EQ(d.status, AgwStatus::kFrame);
  EXPECT_EQ(d.frame, f);
  // The 4 bytes of "rest" stay unused.
  EXPECT_EQ(d.used, bytes.size() - 4);
  // Nothing, one byte short of a header, a header without its data, and one byte short of the
  // whole frame (5 is the 4 of "rest" plus 1).
  for (size_t n : {size_t{0}, size_t{35}, size_t{36}, bytes.size() - 5})
    EXPECT_EQ(DecodeAgwFrame(std::string_view(bytes).substr(0, n)).status, AgwStatus::kNeedMore)
        << n;
  // Ten characters fill a call field without a NUL.
  std::string full = EncodeAgwFrame(AgwFrame{0, 'C', 0, "QQ1ABCD-15", "", ""});
  EXPECT_EQ(DecodeAgwFrame(full).frame.CallFrom, "QQ1ABCD-15");
}

TEST(AgwFrame, LengthsAKindCannotHaveAreRefusedFromTheHeader) {
  struct Case {
    char kind;
    uint32_t length;
    AgwStatus status;
  } cases[] = {
      {'D', 4096, AgwStatus::kNeedMore},  {'D', 4097, AgwStatus::kBad},
      {'D', 0xFFFFFFFF, AgwStatus::kBad}, {'G', 0, AgwStatus::kFrame},
      {'R', 8, AgwStatus::kNeedMore},     {'R', 0, AgwStatus::kBad},
      {'X', 1, AgwStatus::kNeedMore},     {'X', 2, AgwStatus::kBad},
      {'Y', 4, AgwStatus::kNeedMore},     {'Y', 0, AgwStatus::kBad},
  };
  for (const Case& c : cases) {
    // The header alone: a good length needs its data, a bad one is refused at once.
    std::string header = EncodeAgwFrame(AgwFrame{0, c.kind, 0, "", "", ""});
    // The encoder wrote 0 for the empty data; this overwrites the length at offset 28, low byte
    // first, so 4097 becomes 1, 16, 0, 0.
    for (int i = 0; i < 4; ++i) header[28 + i] = static_cast<char>(c.length >> (8 * i) & 0xFF);
    EXPECT_EQ(DecodeAgwFrame(header).status, c.status) << c.kind << " " << c.length;
  }
}

}  // namespace
}  // namespace hop
