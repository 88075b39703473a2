// Locator text to degrees, degrees to text, and the arc cosine the great-circle formulas use.
#include "viewer/geo/locator.h"

#include <cmath>
#include <cstdint>
#include <numbers>

#include "common/cp437.h"

namespace hop {
namespace {

// Mask 0xDF clears the bit that separates lower from upper case, so 'j' (0x6A) reads as 'J'
// (0x4A). Digits keep all bits, because the same mask would turn '4' (0x34) into 0x14.
struct LocatorDigit {
  unsigned char mask;
  char base;
};
constexpr LocatorDigit kDigits[6] = {{0xDF, 'A'}, {0xDF, 'A'}, {0xFF, '0'},
                                     {0xFF, '0'}, {0xDF, 'A'}, {0xDF, 'A'}};

}  // namespace

Position LocatorToDegrees(std::string_view locator) {
  if (locator == "      ") return {};
  int d[6];
  for (int i = 0; i < 6; ++i) {
    // Callers pass at least six characters; a shorter text reads as blank-filled.
    unsigned char c = i < static_cast<int>(locator.size()) ? locator[i] : ' ';
    // Wrong characters wrap instead of failing: a blank gives 191 in a letter place and 240 in a
    // digit place.
    d[i] = static_cast<uint8_t>((c & kDigits[i].mask) - kDigits[i].base);
  }
  int16_t lonWhole = static_cast<int16_t>(20 * d[0] - 180 + 2 * d[2]);
  int16_t latWhole = static_cast<int16_t>(10 * d[1] - 90 + d[3]);
  Position p;
  // The last terms move the point to the subsquare's centre. JN48QM: 8 + 16 / 12 + 1 / 24 = 9.375.
  p.lon = lonWhole + d[4] / 12.0 + 1.0 / 24.0;
  p.lat = latWhole + d[5] / 24.0 + 1.0 / 48.0;
  return p;
}

std::string FormatDegrees(double value, bool latitude) {
  double whole = std::trunc(value);
  // This must precede the casts to long, which are undefined for NaN or values out of range.
  if (!std::isfinite(value) || std::fabs(whole) > 360)
    return "??\xF8?"
           "?'";
  long g = static_cast<long>(whole);
  // Minutes are cut, not rounded, so they cannot reach 60.
  long m = static_cast<long>(std::trunc((value - whole) * 60));
  std::string minutes = std::to_string(std::labs(m));
  if (minutes.size() < 2) minutes = "0" + minutes;
  std::string text = RightAlignNumber(std::labs(g), 2) + "\xF8" + minutes + "'";
  if (latitude) return text + (value > 0 ? " Nord " : " Sued ");
  return text + (value > 0 ? " Ost, " : " West, ");
}

double ArcCos(double x) {
  if (std::isnan(x)) return x;
  if (x > 1) return 0;
  if (x < -1) return std::numbers::pi;
  double t = 1 - x * x;
  if (t != 0) return std::numbers::pi / 2 - std::atan(x / std::sqrt(t));
  return x == 1 ? 0 : std::numbers::pi;
}

}  // namespace hop
