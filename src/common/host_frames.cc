/*
 * Turns host frames into bytes and back. EncodeFrame lets the variant choose a Payload overload,
 * then puts the type byte and payload length in front. DecodeFrame works in stages: type byte,
 * announced length against LimitsOf, enough bytes present, and only then DecodePayload, which
 * reads fixed offsets and relies on those earlier checks. Nothing is kept between calls, so a
 * partial frame has to be passed again from its first byte once more bytes are there.
 */
#include "common/host_frames.h"

namespace hop {
namespace {

// Low byte first whatever the machine's own byte order: 0xDF00 gives 00 DF.
void Put16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The cut to 255 keeps the length within its single byte; 300 characters are written as length 255
// and the first 255 of them.
void PutText(std::string& out, const std::string& text) {
  size_t n = std::min(text.size(), kMaxHostText);
  out += static_cast<char>(n);
  out.append(text, 0, n);
}

// Payload size limits of each type: [min, max].
struct Limits {
  size_t min, max;
};
// The minimums are what lets DecodePayload read without asking again: an output frame has at least
// 4 bytes, BH, BL, CL and the text's length byte.
std::optional<Limits> LimitsOf(uint8_t type) {
  switch (static_cast<FrameType>(type)) {
    case FrameType::kCall:
      return Limits{2, 2 + kRegistrationRecordSize};
    case FrameType::kAnswer:
      return Limits{9, 9};
    case FrameType::kEntry:
      return Limits{1, 2 + kMaxHostText};
    case FrameType::kOutput:
      return Limits{4, 4 + kMaxHostText};
    case FrameType::kReturn:
      return Limits{1, 1};
    case FrameType::kEnd:
      return Limits{1, 1 + kMaxHostText};
  }
  return std::nullopt;
}

std::string Payload(const CallFrame& f) {
  std::string p;
  Put16(p, f.AX);
  if (f.AX == kRegister) {
    auto rec = EncodeRegistrationRecord(f.Record.value_or(RegistrationRecord{}));
    p.append(reinterpret_cast<const char*>(rec.data()), rec.size());
  }
  return p;
}
std::string Payload(const AnswerFrame& f) {
  std::string p;
  Put16(p, f.AX);
  Put16(p, f.BX);
  Put16(p, f.ES);
  p += static_cast<char>(f.CL);
  p += static_cast<char>(f.BH);
  p += static_cast<char>(f.BL);
  return p;
}
std::string Payload(const EntryFrame& f) {
  std::string p(1, static_cast<char>(f.Slot));
  // Text in any other slot is dropped, since DecodePayload accepts slots 1, 3 and 4 only with a
  // one-byte payload.
  if (f.Slot == 2) PutText(p, f.Text);
  return p;
}
std::string Payload(const OutputFrame& f) {
  std::string p;
  p += static_cast<char>(f.BH);
  p += static_cast<char>(f.BL);
  p += static_cast<char>(f.CL);
  PutText(p, f.Text);
  return p;
}
std::string Payload(const ReturnFrame& f) { return std::string(1, static_cast<char>(f.BL)); }
std::string Payload(const EndFrame& f) {
  std::string p;
  PutText(p, f.Reason);
  return p;
}

// A length-prefixed text that fills the payload exactly from `at` on.
std::optional<std::string> TextAt(const uint8_t* p, size_t size, size_t at) {
  // The range test must come first, as it guards the read of p[at]. With size 5 and at 1 the
  // length byte must be 3; a length of 0 as the last byte gives an empty text.
  if (at >= size || p[at] != size - at - 1) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(p + at + 1), size - at - 1);
}

std::optional<HostFrame> DecodePayload(FrameType type, const uint8_t* p, size_t n) {
  switch (type) {
    case FrameType::kCall: {
      CallFrame f{Get16(p), std::nullopt};
      if ((f.AX == kRegister) != (n == 2 + kRegistrationRecordSize)) return std::nullopt;
      if (f.AX == kRegister) f.Record = DecodeRegistrationRecord(p + 2);
      return f;
    }
    case FrameType::kAnswer:
      return AnswerFrame{Get16(p), Get16(p + 2), Get16(p + 4), p[6], p[7], p[8]};
    case FrameType::kEntry: {
      EntryFrame f{p[0], {}};
      if (f.Slot < 1 || f.Slot > 4) return std::nullopt;
      if (f.Slot != 2) {
        if (n != 1) return std::nullopt;
        return f;
      }
      auto text = TextAt(p, n, 1);
      if (!text) return std::nullopt;
      f.Text = *text;
      return f;
    }
    case FrameType::kOutput: {
      if (p[0] > 1 || p[2] > 1) return std::nullopt;
      auto text = TextAt(p, n, 3);
      if (!text) return std::nullopt;
      return OutputFrame{p[0], p[1], p[2], *text};
    }
    case FrameType::kReturn:
      if (p[0] > 1) return std::nullopt;
      return ReturnFrame{p[0]};
    case FrameType::kEnd: {
      auto text = TextAt(p, n, 0);
      if (!text) return std::nullopt;
      return EndFrame{*text};
    }
  }
  return std::nullopt;
}

// Holds only while the alternatives of HostFrame stand in the order of the FrameType numbers:
// AnswerFrame has index 1 and so type 2.
FrameType TypeOf(const HostFrame& frame) { return static_cast<FrameType>(frame.index() + 1); }

}  // namespace

std::array<uint8_t, kRegistrationRecordSize> EncodeRegistrationRecord(const RegistrationRecord& r) {
  std::array<uint8_t, kRegistrationRecordSize> out{};
  out[0] = r.ProcessSegment & 0xFF;
  out[1] = r.ProcessSegment >> 8;
  for (size_t i = 0; i < 4; ++i) {
    uint32_t v = r.Entry[i];
    // The offset is the low half of the token, so low byte first puts it before the segment:
    // 1234h:5678h becomes 78 56 34 12.
    for (size_t b = 0; b < 4; ++b) out[2 + 4 * i + b] = static_cast<uint8_t>(v >> (8 * b));
  }
  return out;
}

RegistrationRecord DecodeRegistrationRecord(const uint8_t* bytes) {
  RegistrationRecord r;
  r.ProcessSegment = Get16(bytes);
  for (size_t i = 0; i < 4; ++i) {
    const uint8_t* e = bytes + 2 + 4 * i;
    r.Entry[i] = FarAddress(Get16(e + 2), Get16(e));
  }
  return r;
}

std::string EncodeFrame(const HostFrame& frame) {
  std::string payload = std::visit([](const auto& f) { return Payload(f); }, frame);
  std::string out;
  out += static_cast<char>(TypeOf(frame));
  // The cast loses nothing, as the longest payload is 259 bytes.
  Put16(out, static_cast<uint16_t>(payload.size()));
  return out + payload;
}

std::optional<size_t> CheckFrameHeader(const uint8_t* header) {
  auto limits = LimitsOf(header[0]);
  size_t n = Get16(header + 1);
  if (!limits || n < limits->min || n > limits->max) return std::nullopt;
  return n;
}

DecodedFrame DecodeFrame(std::string_view bytes) {
  DecodedFrame result;
  if (bytes.empty()) return result;
  auto p = reinterpret_cast<const uint8_t*>(bytes.data());
  // An unknown type is refused from its first byte alone, without waiting for the length.
  if (!LimitsOf(p[0])) {
    result.status = FrameStatus::kBad;
    return result;
  }
  if (bytes.size() < kFrameHeaderSize) return result;
  auto n = CheckFrameHeader(p);
  if (!n) {
    result.status = FrameStatus::kBad;
    return result;
  }
  // The status is still kNeedMore here: an answer frame announces 9 bytes and is decoded once 12
  // are present.
  if (bytes.size() < kFrameHeaderSize + *n) return result;
  auto frame = DecodePayload(static_cast<FrameType>(p[0]), p + kFrameHeaderSize, *n);
  if (!frame) {
    result.status = FrameStatus::kBad;
    return result;
  }
  result.status = FrameStatus::kFrame;
  result.frame = *frame;
  // Bytes may follow the frame; the next one begins at this offset.
  result.used = kFrameHeaderSize + *n;
  return result;
}

}  // namespace hop
