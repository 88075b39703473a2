// Great-circle distance and initial course between two locators.
#include "viewer/geo/distance.h"

#include <cmath>
#include <numbers>

#include "viewer/geo/locator.h"

namespace hop {
namespace {

constexpr double kEarthRadiusKm = 6370;
// The cosine of 41.4 degrees is 0.75, so distances are given up to about 4604 km. As the test uses
// the magnitude, pairs more than about 15408 km apart pass too.
constexpr double kCosineLimit = 0.75;

struct Radians {
  double lonA, latA, lonB, latB;
};

Radians ToRadians(std::string_view a, std::string_view b) {
  Position pa = LocatorToDegrees(a);
  Position pb = LocatorToDegrees(b);
  constexpr double k = std::numbers::pi / 180;
  return {pa.lon * k, pa.lat * k, pb.lon * k, pb.lat * k};
}

double CentralCosine(const Radians& r) {
  return std::cos(r.lonB - r.lonA) * std::cos(r.latB) * std::cos(r.latA) +
         std::sin(r.latB) * std::sin(r.latA);
}

}  // namespace

double DistanceKm(std::string_view a, std::string_view b) {
  Radians r = ToRadians(a, b);
  // Latitudes are held to pi as well, not to pi / 2. SA00AA, at 180.04 degrees east, already fails
  // here.
  for (double v : {r.lonA, r.latA, r.lonB, r.latB})
    if (std::fabs(v) > std::numbers::pi) return kNotDeterminable;
  double c = CentralCosine(r);
  if (std::fabs(c) < kCosineLimit) return kNotDeterminable;
  return ArcCos(c) * kEarthRadiusKm;
}

double BearingDeg(std::string_view a, std::string_view b) {
  Radians r = ToRadians(a, b);
  double d = ArcCos(CentralCosine(r));
  double x = (std::sin(r.latB) - std::sin(r.latA) * std::cos(d)) / (std::cos(r.latA) * std::sin(d));
  double az = ArcCos(x) * 180 / std::numbers::pi;
  // ArcCos covers only 0 to 180 degrees, so the sign of the longitude difference picks the western
  // half: 75.1 becomes 284.9.
  return std::sin(r.lonB - r.lonA) < 0 ? 360 - az : az;
}

}  // namespace hop
