#include "heard/ax25_frame.h"

namespace hop {

std::string Ax25Call::Text() const {
  if (ssid == 0) return call;
  return call + "-" + std::to_string(ssid);
}

CallFault DecodeCall(std::string_view bytes, bool bit7IsFault, Ax25Call& out) {
  char text[6];
  size_t length = 0;
  bool blankSeen = false;
  for (size_t i = 0; i < 6; ++i) {
    uint8_t b = static_cast<uint8_t>(bytes[i]);
    if ((b & 1) != 0) return CallFault::kCharacter;
    char c = static_cast<char>(b >> 1);
    if (c == ' ') {
      blankSeen = true;
      continue;
    }
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return CallFault::kCharacter;
    if (blankSeen) return CallFault::kInnerBlank;
    text[length++] = c;
  }
  if (length == 0) return CallFault::kEmpty;
  uint8_t s = static_cast<uint8_t>(bytes[6]);
  bool bit7 = (s & 0x80) != 0;
  if (bit7 && bit7IsFault) return CallFault::kSsid;
  out.call.assign(text, length);
  out.ssid = (s >> 1) & 15;
  out.flag = bit7;
  return CallFault::kNone;
}

Ax25Fault DecodeAx25Frame(std::string_view bytes, Ax25Frame& frame) {
  // The address field ends at the first byte whose low bit is set; that must be the SSID byte
  // of the source or of a digipeater.
  constexpr size_t kLongest = (2 + kAx25MaxDigipeaters) * kAx25CallBytes;
  size_t end = 0;
  for (size_t at = 0; at < bytes.size() && at < kLongest; ++at) {
    if ((static_cast<uint8_t>(bytes[at]) & 1) == 0) continue;
    if (at % kAx25CallBytes != kAx25CallBytes - 1 || at < 2 * kAx25CallBytes - 1)
      return Ax25Fault::kAddressEnd;
    end = at + 1;
    break;
  }
  if (end == 0) return bytes.size() < kLongest ? Ax25Fault::kShort : Ax25Fault::kAddressEnd;
  size_t calls = end / kAx25CallBytes;
  if (bytes.size() <= end) return Ax25Fault::kShort;
  Ax25Call* targets[2 + kAx25MaxDigipeaters];
  targets[0] = &frame.destination;
  targets[1] = &frame.source;
  for (size_t i = 0; i < kAx25MaxDigipeaters; ++i) targets[2 + i] = &frame.digipeaters[i];
  frame.digipeaterCount = 0;
  for (size_t i = 0; i < calls; ++i) {
    if (DecodeCall(bytes.substr(i * kAx25CallBytes, kAx25CallBytes), false, *targets[i]) !=
        CallFault::kNone)
      return Ax25Fault::kAddressCall;
    if (i >= 2) frame.digipeaterCount = i - 1;
  }
  uint8_t control = static_cast<uint8_t>(bytes[end]);
  frame.control = control;
  frame.kind = (control & 1) == 0          ? Ax25Kind::kI
               : (control & 3) == 1        ? Ax25Kind::kS
               : (control & ~0x10) == 0x03 ? Ax25Kind::kUI
                                           : Ax25Kind::kU;
  size_t infoAt = end + 1;
  frame.pid = -1;
  if (frame.kind == Ax25Kind::kI || frame.kind == Ax25Kind::kUI) {
    if (bytes.size() <= infoAt) return Ax25Fault::kNoPid;
    frame.pid = static_cast<uint8_t>(bytes[infoAt]);
    ++infoAt;
  }
  frame.info = bytes.substr(infoAt);
  return Ax25Fault::kNone;
}

}  // namespace hop
