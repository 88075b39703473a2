/*
 * Checks distances and courses between locator pairs against fixed numbers, going from text
 * through LocatorToDegrees to the result. The distance table mixes near pairs with pairs that must
 * give kNotDeterminable, and the course table includes pairs in both directions.
 */
#include "viewer/geo/distance.h"

#include <gtest/gtest.h>

#include <cmath>

namespace hop {
namespace {

TEST(DistanceKm, KnownPairs) {
  struct Case {
    const char* a;
    const char* b;
    double km;
    double tolerance;
  } cases[] = {
      {"JN48QM", "JO62QM", 526.8, 0.05},
      {"JO62QM", "JN48QM", 526.8, 0.05},
      {"JN48QM", "JN58TD", 171.4, 0.05},
      {"JN48QM", "JN48QN", 4.6, 0.05},
      {"JN48QM", "JN48RM", 6.1, 0.05},
      {"JN48QM", "JN48QM", 0, 1e-9},
      {"      ", "      ", 0, 1e-9},
      {"      ", "JN48QM", kNotDeterminable, 0},
      {"JN48QM", "FN31PR", kNotDeterminable, 0},
      {"JN48QM", "SA00AA", kNotDeterminable, 0},
      {"JN48QM", "JN48QM   ", 0, 1e-9},
      {"JN48QM", "         ", kNotDeterminable, 0},
  };
  // Six blanks stand for 0, 0, and JN48QM lies at 9.375, 48.52, so their cosine is about 0.65 and
  // misses the 0.75 limit. Tolerance 0 demands exactly kNotDeterminable.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " - " + c.b);
    EXPECT_NEAR(DistanceKm(c.a, c.b), c.km, c.tolerance);
  }
}

TEST(BearingDeg, KnownCourses) {
  struct Case {
    const char* a;
    const char* b;
    double deg;
  } cases[] = {
      {"JN48QM", "JO62QM", 30.9},  {"JO62QM", "JN48QM", 214.0}, {"JN48QM", "JN58TD", 103.2},
      {"JN58TD", "JN48QM", 284.9}, {"JN48QM", "JN48QN", 0.0},   {"JN48QN", "JN48QM", 180.0},
      {"JN48QM", "JN48RM", 90.0},  {"JN48RM", "JN48QM", 270.0}, {"JN48QM", "FN31PR", 296.2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " - " + c.b);
    EXPECT_NEAR(BearingDeg(c.a, c.b), c.deg, 0.05);
  }
}

TEST(BearingDeg, EqualPositionsDoNotCrash) {
  // Undefined there; callers check the distance first. It must simply return.
  double b = BearingDeg("JN48QM", "JN48QM");
  // NaN and infinity pass; a finite course must lie between 0 and just above 360.
  EXPECT_FALSE(std::isfinite(b) && (b < 0 || b >= 360.0001));
}

}  // namespace
}  // namespace hop
