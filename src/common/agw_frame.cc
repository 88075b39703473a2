/*
 * Turns one frame into bytes and back, for a stream in which frames follow one another. Encoding
 * lays down the fixed header field by field, then the data; decoding reads the same offsets and
 * checks the length before it copies anything, so a caller can add bytes and try again until a
 * frame is whole.
 */
#include "common/agw_frame.h"

namespace hop {
namespace {

void PutNumber(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
}

void PutCall(std::string& out, std::string_view call) {
  // Cutting first keeps the padding count below from wrapping under zero: 12 characters become 10,
  // and 0 NULs follow.
  call = call.substr(0, kAgwCallField);
  out += call;
  out.append(kAgwCallField - call.size(), '\0');
}

std::string CallIn(std::string_view field) {
  size_t nul = field.find('\0');
  // Without a NUL, nul is npos and substr takes the whole field.
  return std::string(field.substr(0, nul));
}

// The data length a kind from the TNC must have, or -1 for any up to kAgwMaxData.
long LengthOfKind(char kind) {
  switch (kind) {
    case 'R':
      return 8;  // major and minor version
    case 'X':
      return 1;  // registration: 1 accepted
    case 'Y':
      return 4;  // frames outstanding on a connection
    default:
      return -1;
  }
}

}  // namespace

uint32_t AgwNumber(std::string_view data) {
  uint32_t v = 0;
  // Starts at the highest byte: 2, 1, 0, 0 gives 1 * 256 + 2 = 258. The cast keeps bytes from 0x80
  // on from being sign-extended.
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(data[static_cast<size_t>(i)]);
  return v;
}

std::string EncodeAgwFrame(const AgwFrame& f) {
  std::string out;
  out.reserve(kAgwHeaderSize + f.Data.size());
  out += static_cast<char>(f.Port);
  out.append(3, '\0');
  out += f.Kind;
  out += '\0';
  out += static_cast<char>(f.Pid);
  out += '\0';
  PutCall(out, f.CallFrom);
  PutCall(out, f.CallTo);
  PutNumber(out, static_cast<uint32_t>(f.Data.size()));
  PutNumber(out, 0);
  out += f.Data;
  return out;
}

DecodedAgwFrame DecodeAgwFrame(std::string_view in) {
  DecodedAgwFrame d;
  if (in.size() < kAgwHeaderSize) return d;
  uint32_t length = AgwNumber(in.substr(28, 4));
  char kind = in[4];
  long need = LengthOfKind(kind);
  if (length > kAgwMaxData || (need >= 0 && length != static_cast<uint32_t>(need))) {
    d.status = AgwStatus::kBad;
    return d;
  }
  // The header size check above keeps this subtraction from wrapping.
  if (in.size() - kAgwHeaderSize < length) return d;
  d.status = AgwStatus::kFrame;
  d.used = kAgwHeaderSize + length;
  d.frame.Port = static_cast<uint8_t>(in[0]);
  d.frame.Kind = kind;
  d.frame.Pid = static_cast<uint8_t>(in[6]);
  d.frame.CallFrom = CallIn(in.substr(8, kAgwCallField));
  d.frame.CallTo = CallIn(in.substr(18, kAgwCallField));
  d.frame.Data = std::string(in.substr(kAgwHeaderSize, length));
  return d;
}

}  // namespace hop
