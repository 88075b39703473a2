// The frames that carry the host terminal interface over a local stream socket: the viewer's
// INT 2Fh calls and the host's answers, the host's entry calls and the viewer's output and
// return frames. One place knows the bytes; both programs link it.
//
// A frame is a 3-byte header (type, then the payload length as a little-endian 16-bit number)
// followed by the payload. Each type has a fixed payload size or a fixed maximum; see
// docs/host-protocol.md for the layout of every payload.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace hop {

inline constexpr uint16_t kHostPresent = 0x4750;  // AX of every accepted call
inline constexpr uint16_t kInstallCheck = 0xDFFF;
inline constexpr uint16_t kRegister = 0xDF00;
inline constexpr uint16_t kHostCallDF01 = 0xDF01;
inline constexpr uint16_t kHostCallDF02 = 0xDF02;
inline constexpr uint16_t kHostCallDF05 = 0xDF05;

inline constexpr size_t kFrameHeaderSize = 3;
inline constexpr size_t kRegistrationRecordSize = 18;
inline constexpr size_t kMaxHostText = 255;
// The longest payload of any type (an output frame with a 255-character text).
inline constexpr size_t kMaxFramePayload = 3 + 1 + kMaxHostText;
inline constexpr size_t kMaxFrameSize = kFrameHeaderSize + kMaxFramePayload;

enum class FrameType : uint8_t {
  kCall = 1,    // viewer -> host: one INT 2Fh call
  kAnswer = 2,  // host -> viewer: the registers the call answers
  kEntry = 3,   // host -> viewer: far call of an entry stub
  kOutput = 4,  // viewer -> host: far call of the host's output routine
  kReturn = 5,  // viewer -> host: an entry stub's return (slots 1 to 3)
  kEnd = 6,     // viewer -> host: why it ends the session, before a return with BL = 1
};

// The interface version a host gives in BH.BL of its install-check answer. From 1.1 on it takes
// end frames; a host that answers below that never gets one.
inline constexpr uint8_t kInterfaceMajor = 1;
inline constexpr uint8_t kInterfaceMinor = 1;
inline constexpr bool TakesEndFrames(uint8_t bh, uint8_t bl) {
  return bh > 1 || (bh == 1 && bl >= 1);
}

// A far address as an opaque 32-bit token: segment in the high word, offset in the low word.
inline constexpr uint32_t FarAddress(uint16_t segment, uint16_t offset) {
  return static_cast<uint32_t>(segment) << 16 | offset;
}
inline constexpr uint16_t SegmentOf(uint32_t far) { return static_cast<uint16_t>(far >> 16); }
inline constexpr uint16_t OffsetOf(uint32_t far) { return static_cast<uint16_t>(far & 0xFFFF); }

// The 18-byte registration record: process segment, then four far addresses (offset word,
// segment word), 0:0 for an empty slot. Entry[0] is slot 1.
struct RegistrationRecord {
  uint16_t ProcessSegment = 0;
  std::array<uint32_t, 4> Entry{};
  bool operator==(const RegistrationRecord&) const = default;
};
std::array<uint8_t, kRegistrationRecordSize> EncodeRegistrationRecord(const RegistrationRecord& r);
RegistrationRecord DecodeRegistrationRecord(const uint8_t* bytes);

struct CallFrame {
  uint16_t AX = 0;
  std::optional<RegistrationRecord> Record;  // present exactly when AX = DF00h
  bool operator==(const CallFrame&) const = default;
};
struct AnswerFrame {
  uint16_t AX = 0, BX = 0, ES = 0;
  uint8_t CL = 0, BH = 0, BL = 0;
  bool operator==(const AnswerFrame&) const = default;
};
struct EntryFrame {
  uint8_t Slot = 1;  // 1 to 4
  std::string Text;  // slot 2 only: the user's line, at most 255 characters
  bool operator==(const EntryFrame&) const = default;
};
struct OutputFrame {
  uint8_t BH = 1, BL = 0, CL = 0;  // BH, CL: 0 or 1
  std::string Text;                // at most 255 characters
  bool operator==(const OutputFrame&) const = default;
};
struct ReturnFrame {
  uint8_t BL = 0;  // SessionEndFlag: 0 or 1
  bool operator==(const ReturnFrame&) const = default;
};
// Why the extension ends the user's session, in English for the host's log ("load error 1:
// Hopwatch.FST not found: ..."); sent during an entry call, right before its return frame.
struct EndFrame {
  std::string Reason;  // at most 255 characters
  bool operator==(const EndFrame&) const = default;
};
using HostFrame =
    std::variant<CallFrame, AnswerFrame, EntryFrame, OutputFrame, ReturnFrame, EndFrame>;

// The frame's bytes. A text longer than 255 characters is cut to 255; a call frame for DF00h
// without a record carries an all-zero record, one for another AX drops the record.
std::string EncodeFrame(const HostFrame& frame);

enum class FrameStatus { kNeedMore, kFrame, kBad };

// Payload length announced by a header, or nullopt when the type is unknown or the length is
// not one that type can have. `header` holds kFrameHeaderSize bytes.
std::optional<size_t> CheckFrameHeader(const uint8_t* header);

struct DecodedFrame {
  FrameStatus status = FrameStatus::kNeedMore;
  HostFrame frame;
  size_t used = 0;  // bytes of the frame (kFrame only)
};
// Decodes the frame at the front of `bytes`. kNeedMore: the bytes are a valid beginning of a
// frame; kBad: they are not, and the connection should end. Never reads beyond `bytes`.
DecodedFrame DecodeFrame(std::string_view bytes);

}  // namespace hop
