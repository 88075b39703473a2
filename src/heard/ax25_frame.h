// AX.25 frames as a TNC hands them on, without flags and FCS: the address field (destination,
// source, up to 8 digipeaters), the control byte and, for I and UI frames, the PID. Any bytes
// give a result; nothing here reads beyond the bytes given or keeps them.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace hop {

inline constexpr size_t kAx25CallBytes = 7;  // 6 characters shifted left by one bit, the SSID
inline constexpr size_t kAx25MaxDigipeaters = 8;

// Why seven bytes are not a call.
enum class CallFault {
  kNone,
  kCharacter,   // a byte that is not a shifted A-Z or 0-9 (or a blank at the end)
  kInnerBlank,  // a blank before the end of the call
  kEmpty,       // six blanks
  kSsid,        // an SSID beyond 15 (bit 7 set where it has no meaning)
};

struct Ax25Call {
  std::string call;   // upper case, no blanks: "QQ1ABC"
  int ssid = 0;       // 0 to 15
  bool flag = false;  // bit 7 of the SSID byte: C (destination, source) or H (digipeater)
  // "QQ1ABC" or "QQ1ABC-7": the form the database keeps.
  std::string Text() const;
};

// The call of seven bytes (at least kAx25CallBytes). SSID (b >> 1) & 15; bit 7 is `flag`
// unless `bit7IsFault`, where it makes the call faulty (kSsid); the low bit of the last byte
// is not looked at (the address field's end mark).
CallFault DecodeCall(std::string_view bytes, bool bit7IsFault, Ax25Call& out);

enum class Ax25Kind { kI, kS, kU, kUI };

enum class Ax25Fault {
  kNone,
  kShort,        // less than two addresses and a control byte
  kAddressEnd,   // no end of the address field after 10 addresses, or one inside a call
  kAddressCall,  // a call of the address field is not one
  kNoPid,        // an I or UI frame without its PID
};

struct Ax25Frame {
  Ax25Call destination, source;
  std::array<Ax25Call, kAx25MaxDigipeaters> digipeaters;
  size_t digipeaterCount = 0;
  uint8_t control = 0;
  Ax25Kind kind = Ax25Kind::kU;
  int pid = -1;           // I and UI frames, else -1
  std::string_view info;  // what follows, inside the bytes given to DecodeAx25Frame
};

// The frame of `bytes`. On a fault the fields decoded so far are set, the rest left alone.
Ax25Fault DecodeAx25Frame(std::string_view bytes, Ax25Frame& frame);

}  // namespace hop
