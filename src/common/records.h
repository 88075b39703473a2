// The two on-disk records of the fast-load file and their exact byte layout (little-endian,
// text[N] = one length byte and N characters). Nothing else touches their raw bytes.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace hop {

inline constexpr size_t kStationRecordSize = 48;
inline constexpr size_t kLinkRecordSize = 24;
inline constexpr size_t kFastFileHeaderSize = 4;

struct StationRecord {
  std::string Call;  // text[9], CallSign form: upper case, no blanks, blank-filled to 9
  uint8_t EntryNo = 0;
  uint8_t Status = 6;     // StatusCode
  std::string Stand;      // text[4], YYMM
  uint8_t Type = 15;      // TypeCode
  uint8_t Software = 17;  // SoftwareCode
  uint8_t Hardware = 8;   // HardwareCode
  std::string UserQrg;    // text[9], right-aligned MHz
  int32_t Baud = 1200;
  std::string SysOp;    // text[6]
  std::string Locator;  // text[6], or six blanks

  bool operator==(const StationRecord&) const = default;
};

struct LinkRecord {
  int16_t From = 0;
  int16_t To = 0;
  uint8_t ToType = 0;
  uint8_t Status = 0;
  std::string Stand;  // text[4]
  int32_t Baud = 0;
  uint8_t Weight = 0;
  std::array<uint8_t, 8> Work{};  // reserved, written as zero bytes

  bool operator==(const LinkRecord&) const = default;
};

// Encoders write exactly the record size; a text longer than its field is cut, the bytes after
// a text's length are zero. Decoders never read past the record size; a length byte larger than
// the field counts as the field's size.
void EncodeStationRecord(const StationRecord& record, uint8_t* out);
StationRecord DecodeStationRecord(const uint8_t* in);
void EncodeLinkRecord(const LinkRecord& record, uint8_t* out);
LinkRecord DecodeLinkRecord(const uint8_t* in);

void EncodeInt16(int16_t value, uint8_t* out);
int16_t DecodeInt16(const uint8_t* in);
void EncodeInt32(int32_t value, uint8_t* out);
int32_t DecodeInt32(const uint8_t* in);

// The records in their encoding itself: fixed-size fields of bytes at the offsets above, each
// text its length byte and its characters. A table of them is what the fast-load file holds, so
// the builder keeps the tables of a build so and writes them as they are.
struct PackedStationRecord {
  uint8_t CallLength;
  char Call[9];
  uint8_t EntryNo;
  uint8_t Status;
  uint8_t StandLength;
  char Stand[4];
  uint8_t Type;
  uint8_t Software;
  uint8_t Hardware;
  uint8_t UserQrgLength;
  char UserQrg[9];
  uint8_t Baud[4];  // EncodeInt32
  uint8_t SysOpLength;
  char SysOp[6];
  uint8_t LocatorLength;
  char Locator[6];
};
static_assert(sizeof(PackedStationRecord) == kStationRecordSize);

struct PackedLinkRecord {
  uint8_t From[2];  // EncodeInt16
  uint8_t To[2];
  uint8_t ToType;
  uint8_t Status;
  uint8_t StandLength;
  char Stand[4];
  uint8_t Baud[4];
  uint8_t Weight;
  uint8_t Work[8];
};
static_assert(sizeof(PackedLinkRecord) == kLinkRecordSize);

inline const uint8_t* RecordBytes(const PackedStationRecord& r) {
  return reinterpret_cast<const uint8_t*>(&r);
}
inline const uint8_t* RecordBytes(const PackedLinkRecord& r) {
  return reinterpret_cast<const uint8_t*>(&r);
}

}  // namespace hop
