// Great-circle distance and bearing between two locators, on a sphere of radius 6370 km.
#pragma once
#include <string_view>

namespace hop {

inline constexpr double kNotDeterminable = -10000;

// Kilometres, or -10000 when not determinable (a coordinate beyond pi radians, or a central
// angle cosine smaller than 0.75 in magnitude).
double DistanceKm(std::string_view a, std::string_view b);
// Initial course at a toward b, degrees clockwise from north; no range checks.
double BearingDeg(std::string_view a, std::string_view b);

}  // namespace hop
