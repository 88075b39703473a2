#include "map/projection.h"

#include <gtest/gtest.h>

#include <cmath>

namespace hop {
namespace {

// JN48QM and JO62QM: 4 degrees apart both ways, mean latitude 50.5208333.
TEST(FitProjection, ScalesLongitudeByTheCosineOfTheMeanLatitude) {
  MapProjection p =
      FitProjection({{9.375, 48.5208333333}, {13.375, 52.5208333333}}, 1400, 1000, 40, 820);
  EXPECT_NEAR(p.meanLat, 50.5208333, 1e-6);
  EXPECT_NEAR(p.kx, 0.6357976, 1e-6);
  // 920 pixels for 4 degrees of latitude; the width would allow 519 per degree.
  EXPECT_NEAR(p.scale, 230, 1e-9);
  EXPECT_NEAR(p.width, 820, 1e-9);  // the minimum width, picture centred
  EXPECT_NEAR(p.height, 1000, 1e-9);
  EXPECT_NEAR(p.X(9.375), 117.533, 1e-3);
  EXPECT_NEAR(p.X(13.375), 702.467, 1e-3);  // 117.533 + 4 * 0.6357976 * 230
  EXPECT_NEAR(p.Y(52.5208333333), 40, 1e-6);
  EXPECT_NEAR(p.Y(48.5208333333), 960, 1e-6);
  EXPECT_NEAR(p.PixelsPerKm(), 2.068764, 1e-6);  // 230 px per 111.18 km
}

TEST(FitProjection, WideNetworkIsLimitedByTheWidth) {
  // 40 degrees of longitude on the equator, 1 of latitude: 1320 px for 40 degrees.
  MapProjection p = FitProjection({{0, 0}, {40, 1}}, 1400, 1000, 40, 820);
  EXPECT_NEAR(p.kx, std::cos(0.5 * M_PI / 180), 1e-12);
  EXPECT_NEAR(p.scale, 1320 / (40 * p.kx), 1e-9);
  EXPECT_NEAR(p.width, 1400, 1e-9);
  EXPECT_NEAR(p.height, 1320 / (40 * p.kx) + 80, 1e-9);
  EXPECT_NEAR(p.X(0), 40, 1e-9);
  EXPECT_NEAR(p.X(40), 1360, 1e-9);
}

TEST(FitProjection, SingleStationGetsHalfADegreeAroundIt) {
  MapProjection p = FitProjection({{9.375, 48.5208333333}}, 1400, 1000, 40, 820);
  EXPECT_NEAR(p.scale, 1840, 1e-6);  // 920 px for 0.5 degrees of latitude
  EXPECT_NEAR(p.width, 1000, 1e-6);
  EXPECT_NEAR(p.X(9.375), 500, 1e-6);
  EXPECT_NEAR(p.Y(48.5208333333), 500, 1e-6);
}

TEST(FitProjection, NoPositionsStillGivesAFiniteDrawing) {
  MapProjection p = FitProjection({}, 1400, 1000, 40, 820);
  EXPECT_TRUE(std::isfinite(p.scale));
  EXPECT_GT(p.scale, 0);
  EXPECT_NEAR(p.X(0), p.width / 2, 1e-6);
  EXPECT_NEAR(p.Y(0), p.height / 2, 1e-6);
}

}  // namespace
}  // namespace hop
