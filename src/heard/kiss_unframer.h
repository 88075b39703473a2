// KISS framing as TNCs speak it over TCP and as captures keep it: frames between FEND (0xC0),
// FEND and FESC inside escaped as FESC TFEND and FESC TFESC, the first byte of a frame the
// command (low nibble) and port (high nibble). The unframer keeps one frame of at most
// kKissMaxFrame bytes; a longer one is dropped whole, so any stream is read in bounded memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace hop {

inline constexpr uint8_t kKissFend = 0xC0;
inline constexpr uint8_t kKissFesc = 0xDB;
inline constexpr uint8_t kKissTfend = 0xDC;
inline constexpr uint8_t kKissTfesc = 0xDD;
inline constexpr uint8_t kKissDataCommand = 0x00;
// Well above the longest AX.25 frame a TNC hands on (an information field of 2048 bytes).
inline constexpr size_t kKissMaxFrame = 4096;

enum class KissEvent {
  kNone,       // the bytes ran out inside a frame (or between frames)
  kFrame,      // a whole frame: command byte and its bytes, unescaped
  kEmpty,      // two FENDs with nothing between
  kBadEscape,  // FESC followed by neither TFEND nor TFESC: the frame is dropped
  kTooLong,    // more than kKissMaxFrame bytes before the closing FEND: dropped
};

class KissUnframer {
 public:
  // Reads `in` from `at` up to and including the next FEND and says what that FEND closed;
  // `at` then stands after it. kNone when `in` ended first (`at` = in.size()): the frame goes
  // on with the next bytes fed. A stream starts as if a FEND had just been read, so that a
  // reader can start anew right after any FEND.
  KissEvent Next(std::string_view in, size_t& at);

  // The frame of the last kFrame: the command byte first.
  std::string_view frame() const { return frame_; }
  static int CommandOf(std::string_view frame) { return static_cast<uint8_t>(frame[0]) & 0x0F; }
  static int PortOf(std::string_view frame) { return static_cast<uint8_t>(frame[0]) >> 4; }

 private:
  std::string frame_;     // the frame collected so far (unescaped), or the last one closed
  bool closed_ = true;    // frame_ holds a closed frame, to be cleared at the next byte
  bool escape_ = false;   // the last byte was FESC
  bool bad_ = false;      // a bad escape in this frame
  bool tooLong_ = false;  // this frame went beyond kKissMaxFrame
};

}  // namespace hop
