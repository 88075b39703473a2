// Byte layout of the station and link records: exact offsets against hand-assembled bytes,
// round trips, and what a decoder makes of damaged length bytes.
#include "common/records.h"

#include <gtest/gtest.h>

#include <string>

namespace hop {
namespace {

std::string Encoded(const StationRecord& r) {
  // The filler is neither zero nor a value the samples use, so a byte the encoder failed to write
  // shows up in the comparison, even where zero is expected.
  std::string bytes(kStationRecordSize, '\xEE');
  EncodeStationRecord(r, reinterpret_cast<uint8_t*>(bytes.data()));
  return bytes;
}

std::string Encoded(const LinkRecord& r) {
  std::string bytes(kLinkRecordSize, '\xEE');
  EncodeLinkRecord(r, reinterpret_cast<uint8_t*>(bytes.data()));
  return bytes;
}

// Every text fills its field exactly and every number differs from the struct's default, so a
// field that an encoder or decoder forgot cannot pass by luck.
StationRecord SampleStation() {
  StationRecord r;
  r.Call = "QQ0ABC   ";
  r.EntryNo = 2;
  r.Status = 0;
  r.Stand = "2403";
  r.Type = 1;
  r.Software = 13;
  r.Hardware = 4;
  r.UserQrg = "  438.300";
  r.Baud = 9600;
  r.SysOp = "QQ1XY ";
  r.Locator = "JN48QM";
  return r;
}

LinkRecord SampleLink() {
  LinkRecord r;
  r.From = 3;
  // 258 is 0x0102: two different bytes, so a swapped byte order would be seen.
  r.To = 258;
  r.ToType = 4;
  r.Status = 2;
  r.Stand = "2312";
  r.Baud = 19200;
  r.Weight = 8;
  return r;
}

TEST(StationRecordTest, FieldsStandAtTheirOffsets) {
  // The explicit lengths are needed because a zero byte would otherwise end the literal. The Stand
  // text is a literal of its own, since a hex escape takes in all hex digits that follow it and
  // "\x042403" would be one character.
  const std::string expected = std::string("\x09QQ0ABC   ", 10)  // 0 Call
                               + std::string("\x02", 1)          // 10 EntryNo
                               + std::string("\x00", 1)          // 11 Status
                               + std::string(
                                     "\x04"
                                     "2403",
                                     5)                              // 12 Stand
                               + std::string("\x01\x0D\x04", 3)      // 17 Type, Software, Hardware
                               + std::string("\x09  438.300", 10)    // 20 UserQrg
                               + std::string("\x80\x25\x00\x00", 4)  // 30 Baud
                               + std::string("\x06QQ1XY ", 7)        // 34 SysOp
                               + std::string("\x06JN48QM", 7);       // 41 Locator
  // Checks the hand-assembled bytes themselves, so that a slip in a literal's length is not
  // mistaken for an encoder error.
  ASSERT_EQ(expected.size(), 48u);
  EXPECT_EQ(Encoded(SampleStation()), expected);
}

TEST(StationRecordTest, RoundTripsAndSignedBaud) {
  StationRecord r = SampleStation();
  // The temporary string lives until the end of the whole expression, and the decoder copies what
  // it needs, so the pointer into it holds long enough.
  EXPECT_EQ(DecodeStationRecord(reinterpret_cast<const uint8_t*>(Encoded(r).data())), r);
  r.Baud = -1;
  r.EntryNo = 255;
  // Characters of 0x80 and more are negative where char is signed; they must pass through
  // unchanged.
  r.Call = "\x8E\x99\x9A\xE1     ";
  std::string bytes = Encoded(r);
  EXPECT_EQ(bytes.substr(30, 4), std::string("\xFF\xFF\xFF\xFF", 4));
  EXPECT_EQ(DecodeStationRecord(reinterpret_cast<const uint8_t*>(bytes.data())), r);
}

TEST(StationRecordTest, ShortAndLongTexts) {
  StationRecord r = SampleStation();
  r.Call = "AB";           // short: length 2, the rest zero bytes
  r.Locator = "JN48QMXX";  // long: cut to the field
  std::string bytes = Encoded(r);
  // Split after the length byte because A and B are hex digits too. Ten bytes are compared: the
  // length 2, the two characters and seven zeros.
  EXPECT_EQ(bytes.substr(0, 10), std::string("\x02"
                                             "AB\0\0\0\0\0\0\0",
                                             10));
  // The length byte says 6, not the 8 characters given. This field ends at byte 48, so an uncut
  // text would run past the record.
  EXPECT_EQ(bytes.substr(41, 7), std::string("\x06JN48QM", 7));
}

TEST(StationRecordTest, DamagedLengthByteCountsAsFieldSize) {
  std::string bytes = Encoded(SampleStation());
  bytes[0] = '\xFF';   // Call claims 255 characters
  // The characters start at offset 42, so 64 of them would reach to 106 in a record of 48 bytes;
  // the decoder must stop at the field's 6.
  bytes[41] = '\x40';  // Locator claims 64 characters, beyond the record
  StationRecord r = DecodeStationRecord(reinterpret_cast<const uint8_t*>(bytes.data()));
  EXPECT_EQ(r.Call, "QQ0ABC   ");
  EXPECT_EQ(r.Locator, "JN48QM");
}

TEST(LinkRecordTest, FieldsStandAtTheirOffsets) {
  // Baud 19200 is 0x4B00, hence 00 4B 00 00. Work was never set in the sample and must come out as
  // eight zero bytes.
  const std::string expected = std::string("\x03\x00", 2)    // 0 From
                               + std::string("\x02\x01", 2)  // 2 To (258)
                               + std::string("\x04\x02", 2)  // 4 ToType, 5 Status
                               + std::string(
                                     "\x04"
                                     "2312",
                                     5)                              // 6 Stand
                               + std::string("\x00\x4B\x00\x00", 4)  // 11 Baud
                               + std::string("\x08", 1)              // 15 Weight
                               + std::string(8, '\0');               // 16 Work
  ASSERT_EQ(expected.size(), 24u);
  EXPECT_EQ(Encoded(SampleLink()), expected);
}

TEST(LinkRecordTest, RoundTripsWithNegativeNumbersAndWork) {
  LinkRecord r = SampleLink();
  r.From = -2;
  r.To = 32767;
  // The lowest 32-bit value, written as a difference because 2147483648 does not fit an int.
  r.Baud = -2147483647 - 1;
  r.Weight = 255;
  r.Work = {1, 2, 3, 4, 5, 6, 7, 8};
  std::string bytes = Encoded(r);
  // -2 is 0xFFFE and 32767 is 0x7FFF, each with its low byte first.
  EXPECT_EQ(bytes.substr(0, 4), std::string("\xFE\xFF\xFF\x7F", 4));
  EXPECT_EQ(bytes.substr(11, 4), std::string("\x00\x00\x00\x80", 4));
  // The comparison covers all fields, Work included, so the decoder must bring back its bytes 1 to
  // 8 as well.
  EXPECT_EQ(DecodeLinkRecord(reinterpret_cast<const uint8_t*>(bytes.data())), r);
}

TEST(FastFileLayoutTest, SizesTheFormatImplies) {
  // S = 2, L = 2: 4 + 96 + 48; S = 3, L = 4: 4 + 144 + 96.
  EXPECT_EQ(kFastFileHeaderSize + 2 * kStationRecordSize + 2 * kLinkRecordSize, 148u);
  // The sums hold only while records follow each other without gaps or padding.
  EXPECT_EQ(kFastFileHeaderSize + 3 * kStationRecordSize + 4 * kLinkRecordSize, 244u);
  uint8_t counts[2];
  EncodeInt16(-3, counts);
  EXPECT_EQ(counts[0], 0xFD);
  EXPECT_EQ(counts[1], 0xFF);
  EXPECT_EQ(DecodeInt16(counts), -3);
  // 3799 is 0x0ED7, that is 14 * 256 + 215, so the low byte D7 comes first.
  EncodeInt16(3799, counts);
  EXPECT_EQ(counts[0], 0xD7);
  EXPECT_EQ(counts[1], 0x0E);
}

}  // namespace
}  // namespace hop
