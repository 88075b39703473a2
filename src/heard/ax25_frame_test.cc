#include "heard/ax25_frame.h"

#include <gtest/gtest.h>

#include <sstream>

namespace hop {
namespace {

// "a2 a2 62" -> the bytes; the frames below are written out by hand from the layout: each
// character shifted left by one bit (Q 0xA2, 1 0x62, blank 0x40), the SSID byte 0x60 | SSID << 1,
// its bit 7 the C or H bit, its bit 0 the end of the address field.
std::string Hex(const std::string& text) {
  std::istringstream in(text);
  std::string out;
  for (std::string b; in >> b;) out += static_cast<char>(std::stoi(b, nullptr, 16));
  return out;
}

const std::string kId = "92 88 40 40 40 40 e0 ";          // ID, SSID 0, C bit
const std::string kQq1abc7End = "a2 a2 62 82 84 86 6f ";  // QQ1ABC-7, last address
const std::string kQq1abc7 = "a2 a2 62 82 84 86 6e ";
const std::string kWide1 = "ae 92 88 8a 62 40 ";  // WIDE1, SSID byte to follow

struct Case {
  const char* name;
  std::string hex;
  Ax25Fault fault;
  const char* destination = "";
  const char* source = "";
  const char* digipeaters = "";  // texts joined by ",", "*" after one whose H bit is set
  Ax25Kind kind = Ax25Kind::kU;
  int pid = -1;
  const char* info = "";
};

std::string Digipeaters(const Ax25Frame& f) {
  std::string s;
  for (size_t i = 0; i < f.digipeaterCount; ++i) {
    if (i > 0) s += ",";
    s += f.digipeaters[i].Text() + (f.digipeaters[i].flag ? "*" : "");
  }
  return s;
}

TEST(Ax25Frame, AddressControlAndPidOfFramesWrittenOutByHand) {
  std::string eight;
  for (int i = 1; i <= 8; ++i) {
    char ssid[8];
    std::snprintf(ssid, sizeof ssid, "%02x ", 0x60 | i << 1 | (i <= 2 ? 0x80 : 0) | (i == 8));
    eight += kWide1 + ssid;
  }
  const Case cases[] = {
      {"UI beacon", kId + kQq1abc7End + "03 f0 68 69", Ax25Fault::kNone, "ID", "QQ1ABC-7", "",
       Ax25Kind::kUI, 0xF0, "hi"},
      {"UI with the poll bit", kId + kQq1abc7End + "13 cf", Ax25Fault::kNone, "ID", "QQ1ABC-7", "",
       Ax25Kind::kUI, 0xCF, ""},
      {"I frame", kId + kQq1abc7End + "22 f0 41", Ax25Fault::kNone, "ID", "QQ1ABC-7", "",
       Ax25Kind::kI, 0xF0, "A"},
      {"S frame (RR) has no PID", kId + kQq1abc7End + "41", Ax25Fault::kNone, "ID", "QQ1ABC-7", "",
       Ax25Kind::kS, -1, ""},
      {"U frame (SABM)", kId + kQq1abc7End + "3f", Ax25Fault::kNone, "ID", "QQ1ABC-7", "",
       Ax25Kind::kU, -1, ""},
      // SSID 15 and 0; a call of one character.
      {"SSIDs 15 and 0", "a2 a2 64 40 40 40 fe 9e 40 40 40 40 40 61 03 f0", Ax25Fault::kNone,
       "QQ2-15", "O", "", Ax25Kind::kUI, 0xF0, ""},
      {"two digipeaters, the first repeated", kId + kQq1abc7 + kWide1 + "e2 " + kWide1 + "65 03 f0",
       Ax25Fault::kNone, "ID", "QQ1ABC-7", "WIDE1-1*,WIDE1-2", Ax25Kind::kUI, 0xF0, ""},
      {"eight digipeaters", kId + kQq1abc7 + eight + "03 f0", Ax25Fault::kNone, "ID", "QQ1ABC-7",
       "WIDE1-1*,WIDE1-2*,WIDE1-3,WIDE1-4,WIDE1-5,WIDE1-6,WIDE1-7,WIDE1-8", Ax25Kind::kUI, 0xF0},
      {"nine digipeaters",
       kId + kQq1abc7 + eight.substr(0, eight.size() - 3) + "70 " + kWide1 + "73 03 f0",
       Ax25Fault::kAddressEnd},
      // The control byte's low bit would end the address field inside a call.
      {"no end of the address field", kId + kQq1abc7 + "03 f0", Ax25Fault::kAddressEnd},
      {"cut inside the address field", kId + "a2 a2 62", Ax25Fault::kShort},
      {"the end after the destination", "92 88 40 40 40 40 e1 " + kQq1abc7End + "03 f0",
       Ax25Fault::kAddressEnd},
      {"the end inside a call", "92 88 40 41 40 40 e0 " + kQq1abc7End + "03 f0",
       Ax25Fault::kAddressEnd},
      {"no control byte", kId + kQq1abc7End, Ax25Fault::kShort},
      {"UI without PID", kId + kQq1abc7End + "03", Ax25Fault::kNoPid},
      {"I frame without PID", kId + kQq1abc7End + "00", Ax25Fault::kNoPid},
      {"a lower-case letter", kId + "a2 a2 62 c2 84 86 6f 03 f0", Ax25Fault::kAddressCall},
      {"a blank inside the call", kId + "a2 a2 40 82 84 86 6f 03 f0", Ax25Fault::kAddressCall},
      {"a call of blanks", kId + "40 40 40 40 40 40 6f 03 f0", Ax25Fault::kAddressCall},
      {"nothing", "", Ax25Fault::kShort},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = Hex(c.hex);
    Ax25Frame f;
    ASSERT_EQ(DecodeAx25Frame(bytes, f), c.fault);
    if (c.fault != Ax25Fault::kNone) continue;
    EXPECT_EQ(f.destination.Text(), c.destination);
    EXPECT_EQ(f.source.Text(), c.source);
    EXPECT_EQ(Digipeaters(f), c.digipeaters);
    EXPECT_EQ(f.kind, c.kind);
    EXPECT_EQ(f.pid, c.pid);
    EXPECT_EQ(f.info, c.info);
  }
}

TEST(Ax25Frame, CallsOfSevenBytes) {
  struct CallCase {
    std::string hex;
    bool bit7IsFault;
    CallFault fault;
    const char* text;
  } cases[] = {
      {"a2 a2 62 82 84 86 60", true, CallFault::kNone, "QQ1ABC"},
      {"a2 a2 62 82 40 40 7f", true, CallFault::kNone, "QQ1A-15"},  // bit 0 is not looked at
      {"a2 a2 62 82 84 86 00", true, CallFault::kNone, "QQ1ABC"},   // reserved bits unset
      {"a2 a2 62 82 84 86 e0", false, CallFault::kNone, "QQ1ABC"},  // C bit
      {"a2 a2 62 82 84 86 e0", true, CallFault::kSsid, ""},
      {"a2 a2 62 82 84 86 fe", true, CallFault::kSsid, ""},
      {"40 a2 62 82 84 86 60", true, CallFault::kInnerBlank, ""},  // a blank in front
      {"a2 a2 40 82 84 86 60", true, CallFault::kInnerBlank, ""},
      {"40 40 40 40 40 40 60", true, CallFault::kEmpty, ""},
      {"a2 a2 5a 82 84 86 60", true, CallFault::kCharacter, ""},  // "-"
      {"a2 a2 62 82 84 87 60", true, CallFault::kCharacter, ""},  // a low bit in a call byte
      {"a2 a2 62 82 84 00 60", true, CallFault::kCharacter, ""},  // NUL
  };
  for (const CallCase& c : cases) {
    SCOPED_TRACE(c.hex);
    Ax25Call call;
    ASSERT_EQ(DecodeCall(Hex(c.hex), c.bit7IsFault, call), c.fault);
    if (c.fault == CallFault::kNone) {
      EXPECT_EQ(call.Text(), c.text);
    }
  }
}

// Whatever the bytes, a result, and the information field lies inside them.
TEST(Ax25Frame, AnyBytesGiveAResult) {
  std::string bytes = Hex(kId + kQq1abc7End + "03 f0 68 69");
  for (size_t n = 0; n <= bytes.size(); ++n) {
    for (int flip = 0; flip < 8 * static_cast<int>(n); ++flip) {
      std::string b = bytes.substr(0, n);
      b[static_cast<size_t>(flip / 8)] ^= static_cast<char>(1 << (flip % 8));
      Ax25Frame f;
      if (DecodeAx25Frame(b, f) != Ax25Fault::kNone) continue;
      EXPECT_GE(f.info.data(), b.data());
      EXPECT_LE(f.info.data() + f.info.size(), b.data() + b.size());
    }
  }
}

}  // namespace
}  // namespace hop
