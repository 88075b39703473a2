// Locators (Maidenhead, six characters) to positions in degrees, degrees to text, and ArcCos.
#pragma once
#include <string>
#include <string_view>

namespace hop {

struct Position {
  double lon = 0;  // degrees, east positive
  double lat = 0;  // degrees, north positive
};

// Six blanks (exactly six characters) give 0, 0; otherwise the first six characters are
// converted without any check (masked, byte-wrapped, signed 16-bit bracketed parts).
Position LocatorToDegrees(std::string_view locator);
// " 9°22' Ost, " / "48°31' Nord " ..., or "??°??'" beyond 360 whole degrees.
std::string FormatDegrees(double value, bool latitude);
// Arc cosine in radians; above 1 gives 0, below -1 gives pi, NaN stays NaN.
double ArcCos(double x);

}  // namespace hop
