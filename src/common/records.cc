#include "common/records.h"

#include <algorithm>
#include <cstring>

namespace hop {
namespace {

void EncodeText(const std::string& text, size_t n, uint8_t* out) {
  size_t len = std::min(text.size(), n);
  out[0] = static_cast<uint8_t>(len);
  std::memset(out + 1, 0, n);
  std::memcpy(out + 1, text.data(), len);
}

std::string DecodeText(const uint8_t* in, size_t n) {
  size_t len = std::min<size_t>(in[0], n);
  return std::string(reinterpret_cast<const char*>(in + 1), len);
}

void EncodeInt32(int32_t value, uint8_t* out) {
  uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

int32_t DecodeInt32(const uint8_t* in) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(in[i]) << (8 * i);
  return static_cast<int32_t>(v);
}

}  // namespace

void EncodeInt16(int16_t value, uint8_t* out) {
  uint16_t v = static_cast<uint16_t>(value);
  out[0] = static_cast<uint8_t>(v & 0xFF);
  out[1] = static_cast<uint8_t>(v >> 8);
}

int16_t DecodeInt16(const uint8_t* in) {
  return static_cast<int16_t>(static_cast<uint16_t>(in[0] | (in[1] << 8)));
}

void EncodeStationRecord(const StationRecord& r, uint8_t* out) {
  EncodeText(r.Call, 9, out + 0);
  out[10] = r.EntryNo;
  out[11] = r.Status;
  EncodeText(r.Stand, 4, out + 12);
  out[17] = r.Type;
  out[18] = r.Software;
  out[19] = r.Hardware;
  EncodeText(r.UserQrg, 9, out + 20);
  EncodeInt32(r.Baud, out + 30);
  EncodeText(r.SysOp, 6, out + 34);
  EncodeText(r.Locator, 6, out + 41);
}

StationRecord DecodeStationRecord(const uint8_t* in) {
  StationRecord r;
  r.Call = DecodeText(in + 0, 9);
  r.EntryNo = in[10];
  r.Status = in[11];
  r.Stand = DecodeText(in + 12, 4);
  r.Type = in[17];
  r.Software = in[18];
  r.Hardware = in[19];
  r.UserQrg = DecodeText(in + 20, 9);
  r.Baud = DecodeInt32(in + 30);
  r.SysOp = DecodeText(in + 34, 6);
  r.Locator = DecodeText(in + 41, 6);
  return r;
}

void EncodeLinkRecord(const LinkRecord& r, uint8_t* out) {
  EncodeInt16(r.From, out + 0);
  EncodeInt16(r.To, out + 2);
  out[4] = r.ToType;
  out[5] = r.Status;
  EncodeText(r.Stand, 4, out + 6);
  EncodeInt32(r.Baud, out + 11);
  out[15] = r.Weight;
  std::memcpy(out + 16, r.Work.data(), 8);
}

LinkRecord DecodeLinkRecord(const uint8_t* in) {
  LinkRecord r;
  r.From = DecodeInt16(in + 0);
  r.To = DecodeInt16(in + 2);
  r.ToType = in[4];
  r.Status = in[5];
  r.Stand = DecodeText(in + 6, 4);
  r.Baud = DecodeInt32(in + 11);
  r.Weight = in[15];
  std::memcpy(r.Work.data(), in + 16, 8);
  return r;
}

}  // namespace hop
