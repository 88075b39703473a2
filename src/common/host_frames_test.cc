/*
 * Pins the wire format of the host frames with literal byte strings, so that an encoder and a
 * decoder that agree on a wrong layout still fail. The strings show a type byte, a 16-bit payload
 * length, low byte first, and the payload. Good frames go through EncodeFrame and DecodeFrame,
 * broken ones through DecodeFrame alone, which must tell a frame that is still incomplete from one
 * that can never become valid.
 */
#include "common/host_frames.h"

#include <gtest/gtest.h>

namespace hop {
namespace {

using namespace std::string_literals;

TEST(HostFrames, EncodesTheDocumentedBytes) {
  // The record adds 18 bytes to the two of 0xDF00, giving the payload length 0x14: a segment word
  // and four entries of four bytes, offset before segment. Entries 2 and 3 are not set here and
  // must come out as zeros.
  RegistrationRecord rec;
  rec.ProcessSegment = 0x1234;
  rec.Entry[0] = FarAddress(0x1234, 0x0010);
  rec.Entry[1] = FarAddress(0x1234, 0x0020);
  struct Case {
    const char* name;
    HostFrame frame;
    // The s suffix on the literals keeps their zero bytes; a plain literal would end at the first
    // one.
    std::string bytes;
  } cases[] = {
      {"install check", CallFrame{0xDFFF, {}}, "\x01\x02\x00\xFF\xDF"s},
      {"registration", CallFrame{0xDF00, rec},
       "\x01\x14\x00\x00\xDF"
       "\x34\x12"
       "\x10\x00\x34\x12"
       "\x20\x00\x34\x12"
       "\x00\x00\x00\x00"
       "\x00\x00\x00\x00"s},
      {"answer", AnswerFrame{0x4750, 0x0102, 0x0304, 7, 8, 9},
       "\x02\x09\x00\x50\x47\x02\x01\x04\x03\x07\x08\x09"s},
      {"session start", EntryFrame{1, ""}, "\x03\x01\x00\x01"s},
      {"line", EntryFrame{2, "I\r"}, "\x03\x04\x00\x02\x02I\r"s},
      {"empty line", EntryFrame{2, ""}, "\x03\x02\x00\x02\x00"s},
      {"prompt", OutputFrame{1, 5, 1, ">"}, "\x04\x05\x00\x01\x05\x01\x01>"s},
      {"empty output", OutputFrame{1, 0, 0, ""}, "\x04\x04\x00\x01\x00\x00\x00"s},
      {"return", ReturnFrame{1}, "\x05\x01\x00\x01"s},
      {"end", EndFrame{"quit"}, "\x06\x05\x00\x04quit"s},
      {"end without a reason", EndFrame{""}, "\x06\x01\x00\x00"s},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeFrame(c.frame), c.bytes) << c.name;
    DecodedFrame d = DecodeFrame(c.bytes);
    ASSERT_EQ(d.status, FrameStatus::kFrame) << c.name;
    EXPECT_EQ(d.used, c.bytes.size()) << c.name;
    EXPECT_TRUE(d.frame == c.frame) << c.name;
  }
}

TEST(HostFrames, EveryShortPrefixNeedsMore) {
  // This frame has 11 bytes, 3 of header, 4 of fixed fields and 4 of text, so the loop tries the
  // cuts from 0 to 10.
  std::string bytes = EncodeFrame(OutputFrame{0, 1, 0, "abc\r"});
  for (size_t n = 0; n < bytes.size(); ++n)
    EXPECT_EQ(DecodeFrame(std::string_view(bytes).substr(0, n)).status, FrameStatus::kNeedMore)
        << n;
  // A second frame behind the first stays unread.
  std::string two = bytes + EncodeFrame(ReturnFrame{0});
  EXPECT_EQ(DecodeFrame(two).used, bytes.size());
}

TEST(HostFrames, RefusesMalformedFrames) {
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"unknown type", "\x09\x01\x00\x00"s},
      {"type zero", "\x00"s},
      {"longer than any output", "\x04\x04\x01"s},
      {"answer too short", "\x02\x08\x00\x50\x47\x00\x00\x00\x00\x00\x00"s},
      {"registration without record", "\x01\x02\x00\x00\xDF"s},
      {"record on another call", "\x01\x14\x00\xFF\xDF"s + std::string(18, '\0')},
      {"slot 0", "\x03\x01\x00\x00"s},
      {"slot 5", "\x03\x01\x00\x05"s},
      {"text on slot 1", "\x03\x02\x00\x01\x00"s},
      {"line length byte too big", "\x03\x03\x00\x02\x05X"s},
      {"line length byte too small", "\x03\x04\x00\x02\x01XY"s},
      {"BH 2", "\x04\x04\x00\x02\x00\x00\x00"s},
      {"CL 2", "\x04\x04\x00\x01\x00\x02\x00"s},
      {"return flag 2", "\x05\x01\x00\x02"s},
      {"return too long", "\x05\x02\x00\x00\x00"s},
      {"end without its length byte", "\x06\x00\x00"s},
      {"end length byte too big", "\x06\x02\x00\x02X"s},
      {"end length byte too small", "\x06\x03\x00\x01XY"s},
      {"end longer than any text", "\x06\x01\x01"s},
  };
  // Some rows hold no full frame and must still give kBad, not kNeedMore: type 0 is refused from
  // one byte, and a length of 0x0104 = 260 from the header, as an output payload ends at 4 + 255 =
  // 259.
  for (const auto& c : cases) EXPECT_EQ(DecodeFrame(c.bytes).status, FrameStatus::kBad) << c.name;
}

TEST(HostFrames, TextsAreCutAt255) {
  std::string bytes = EncodeFrame(OutputFrame{1, 0, 0, std::string(300, 'x')});
  EXPECT_EQ(bytes.size(), kFrameHeaderSize + 4 + 255);
  DecodedFrame d = DecodeFrame(bytes);
  ASSERT_EQ(d.status, FrameStatus::kFrame);
  EXPECT_EQ(std::get<OutputFrame>(d.frame).Text, std::string(255, 'x'));
  // An output frame with a full text is the longest frame, 262 bytes, and sizes the buffer in
  // ReadFrame.
  EXPECT_EQ(bytes.size(), kMaxFrameSize);
  std::string end = EncodeFrame(EndFrame{std::string(300, 'y')});
  EXPECT_EQ(end.size(), kFrameHeaderSize + 1 + 255);
  EXPECT_EQ(std::get<EndFrame>(DecodeFrame(end).frame).Reason, std::string(255, 'y'));
}

// Version 1.1 and later take end frames; 1.0 (and the 0.0 of a host that sets nothing) do not.
TEST(HostFrames, EndFramesFromInterfaceVersionOnePointOne) {
  EXPECT_FALSE(TakesEndFrames(0, 0));
  // The major number decides first: 0.9 is too old despite its minor, and 2.0 passes despite its
  // 0.
  EXPECT_FALSE(TakesEndFrames(0, 9));
  EXPECT_FALSE(TakesEndFrames(1, 0));
  EXPECT_TRUE(TakesEndFrames(1, 1));
  EXPECT_TRUE(TakesEndFrames(kInterfaceMajor, kInterfaceMinor));
  EXPECT_TRUE(TakesEndFrames(2, 0));
}

TEST(HostFrames, RegistrationRecordRoundTrip) {
  RegistrationRecord r{0xBEEF, {FarAddress(1, 2), FarAddress(3, 4), 0, FarAddress(0xFFFF, 0xFFFF)}};
  auto bytes = EncodeRegistrationRecord(r);
  // Bytes 0 and 1 hold ProcessSegment, so Entry[0] starts at byte 2.
  EXPECT_EQ(bytes[2], 2);  // offset word first
  EXPECT_EQ(bytes[4], 1);
  EXPECT_EQ(DecodeRegistrationRecord(bytes.data()), r);
}

}  // namespace
}  // namespace hop
