/*
 * Turns station and link records into their fixed-size byte form and back. An encoder fills a
 * packed struct on the stack and copies it whole to the output; a decoder copies the bytes into
 * such a struct before it reads a field, so the caller's pointer needs no alignment. Numbers are
 * split and joined by shifts, which gives the same byte order on every machine. The pointers carry
 * no length: the caller must provide the full record size.
 */
#include "common/records.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace hop {

// The size check in the header would not notice two fields of equal size changing places, such as
// Software and Hardware; these offsets stop the build then.
#define HOP_AT(record, field, offset) \
  static_assert(offsetof(record, field) == (offset), #field " of " #record)
HOP_AT(PackedStationRecord, Call, 1);
HOP_AT(PackedStationRecord, EntryNo, 10);
HOP_AT(PackedStationRecord, Status, 11);
HOP_AT(PackedStationRecord, StandLength, 12);
HOP_AT(PackedStationRecord, Type, 17);
HOP_AT(PackedStationRecord, Software, 18);
HOP_AT(PackedStationRecord, Hardware, 19);
HOP_AT(PackedStationRecord, UserQrgLength, 20);
HOP_AT(PackedStationRecord, Baud, 30);
HOP_AT(PackedStationRecord, SysOpLength, 34);
HOP_AT(PackedStationRecord, LocatorLength, 41);
HOP_AT(PackedLinkRecord, To, 2);
HOP_AT(PackedLinkRecord, ToType, 4);
HOP_AT(PackedLinkRecord, Status, 5);
HOP_AT(PackedLinkRecord, StandLength, 6);
HOP_AT(PackedLinkRecord, Baud, 11);
HOP_AT(PackedLinkRecord, Weight, 15);
HOP_AT(PackedLinkRecord, Work, 16);
#undef HOP_AT

namespace {

template <size_t N>
void PackText(const std::string& text, uint8_t& length, char (&chars)[N]) {
  size_t len = std::min(text.size(), N);
  length = static_cast<uint8_t>(len);
  // The packed struct starts uninitialised; without this, stray memory would follow a short text
  // into the output and equal records could encode differently.
  std::memset(chars, 0, N);
  std::memcpy(chars, text.data(), len);
}

template <size_t N>
std::string UnpackText(uint8_t length, const char (&chars)[N]) {
  // The smaller of the two keeps the copy inside the field: a length byte of 255 on a 9-character
  // field gives 9.
  return std::string(chars, std::min<size_t>(length, N));
}

}  // namespace

void EncodeInt32(int32_t value, uint8_t* out) {
  uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

int32_t DecodeInt32(const uint8_t* in) {
  uint32_t v = 0;
  // Widened before the shift: a byte of 0x80 or more moved up 24 places would not fit a signed
  // int.
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(in[i]) << (8 * i);
  return static_cast<int32_t>(v);
}

void EncodeInt16(int16_t value, uint8_t* out) {
  uint16_t v = static_cast<uint16_t>(value);
  out[0] = static_cast<uint8_t>(v & 0xFF);
  out[1] = static_cast<uint8_t>(v >> 8);
}

int16_t DecodeInt16(const uint8_t* in) {
  // The bytes FD FF join to 65533, which the outer cast turns into -3.
  return static_cast<int16_t>(static_cast<uint16_t>(in[0] | (in[1] << 8)));
}

void EncodeStationRecord(const StationRecord& r, uint8_t* out) {
  PackedStationRecord p;
  PackText(r.Call, p.CallLength, p.Call);
  p.EntryNo = r.EntryNo;
  p.Status = r.Status;
  PackText(r.Stand, p.StandLength, p.Stand);
  p.Type = r.Type;
  p.Software = r.Software;
  p.Hardware = r.Hardware;
  PackText(r.UserQrg, p.UserQrgLength, p.UserQrg);
  EncodeInt32(r.Baud, p.Baud);
  PackText(r.SysOp, p.SysOpLength, p.SysOp);
  PackText(r.Locator, p.LocatorLength, p.Locator);
  std::memcpy(out, &p, sizeof p);
}

StationRecord DecodeStationRecord(const uint8_t* in) {
  PackedStationRecord p;
  std::memcpy(&p, in, sizeof p);
  StationRecord r;
  r.Call = UnpackText(p.CallLength, p.Call);
  r.EntryNo = p.EntryNo;
  r.Status = p.Status;
  r.Stand = UnpackText(p.StandLength, p.Stand);
  r.Type = p.Type;
  r.Software = p.Software;
  r.Hardware = p.Hardware;
  r.UserQrg = UnpackText(p.UserQrgLength, p.UserQrg);
  r.Baud = DecodeInt32(p.Baud);
  r.SysOp = UnpackText(p.SysOpLength, p.SysOp);
  r.Locator = UnpackText(p.LocatorLength, p.Locator);
  return r;
}

void EncodeLinkRecord(const LinkRecord& r, uint8_t* out) {
  PackedLinkRecord p;
  EncodeInt16(r.From, p.From);
  EncodeInt16(r.To, p.To);
  p.ToType = r.ToType;
  p.Status = r.Status;
  PackText(r.Stand, p.StandLength, p.Stand);
  EncodeInt32(r.Baud, p.Baud);
  p.Weight = r.Weight;
  // Copied as the record holds it, zero unless a caller set it, so decoding and encoding again
  // keeps these bytes.
  std::memcpy(p.Work, r.Work.data(), sizeof p.Work);
  std::memcpy(out, &p, sizeof p);
}

LinkRecord DecodeLinkRecord(const uint8_t* in) {
  PackedLinkRecord p;
  std::memcpy(&p, in, sizeof p);
  LinkRecord r;
  r.From = DecodeInt16(p.From);
  r.To = DecodeInt16(p.To);
  r.ToType = p.ToType;
  r.Status = p.Status;
  r.Stand = UnpackText(p.StandLength, p.Stand);
  r.Baud = DecodeInt32(p.Baud);
  r.Weight = p.Weight;
  std::memcpy(r.Work.data(), p.Work, sizeof p.Work);
  return r;
}

}  // namespace hop
