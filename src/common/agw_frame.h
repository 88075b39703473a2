// The frames of the AGW network protocol that software TNCs offer packet applications over TCP:
// a 36-byte header (radio port, kind letter, PID, the two calls, the data length) and the data.
// One place knows the bytes; see docs/host-protocol.md for the kinds hophost uses.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace hop {

inline constexpr size_t kAgwHeaderSize = 36;
inline constexpr size_t kAgwCallField = 10;  // a call, NUL-padded
// The most data one frame from the TNC may carry: well above the longest AX.25 information
// field a TNC hands on (2048 bytes) and its port list. A header claiming more is refused.
inline constexpr size_t kAgwMaxData = 4096;
inline constexpr uint8_t kAgwPidText = 0xF0;  // no layer 3: plain text

struct AgwFrame {
  uint8_t Port = 0;  // radio port of the TNC, from 0
  char Kind = 0;     // the frame's kind letter
  uint8_t Pid = 0;
  std::string CallFrom, CallTo;  // at most 10 characters each, no NUL
  std::string Data;
  bool operator==(const AgwFrame&) const = default;
};

// Header and data; calls longer than the field are cut, reserved bytes are 0.
std::string EncodeAgwFrame(const AgwFrame& frame);

enum class AgwStatus { kFrame, kNeedMore, kBad };

struct DecodedAgwFrame {
  AgwStatus status = AgwStatus::kNeedMore;
  AgwFrame frame;   // kFrame only
  size_t used = 0;  // kFrame only: the bytes of `in` the frame took
};

// The first frame of `in`, a frame that comes from a TNC. kBad when the header's data length
// is more than kAgwMaxData, or not the length its kind has ('R' 8, 'X' 1, 'Y' 4): decided from
// the header alone, so nothing after the header is taken on trust. kNeedMore: `in` holds less
// than a whole frame (never more than kAgwHeaderSize + kAgwMaxData bytes are needed).
DecodedAgwFrame DecodeAgwFrame(std::string_view in);

// A little-endian 32-bit number from the first four bytes of `data` (at least four).
uint32_t AgwNumber(std::string_view data);

}  // namespace hop
