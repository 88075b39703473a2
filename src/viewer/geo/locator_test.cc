/*
 * Checks the conversion from locator to degrees, the degree text and the arc cosine, each with
 * regular and out-of-range input. The first test chains LocatorToDegrees into FormatDegrees, so
 * one row covers both the numbers and the printed text. Malformed locators are expected to give
 * defined, if absurd, positions rather than errors.
 */
#include "viewer/geo/locator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace hop {
namespace {

// The expected degrees are written as the sum of whole degrees and the subsquare centre, so that a
// slip in either part shows up.
struct LocatorCase {
  const char* locator;
  double lon, lat;
  const char* lonText;
  const char* latText;
};

TEST(LocatorToDegrees, KnownLocatorsAndTheirTexts) {
  // AA00AA and RR99XX are the two corners of the valid range; their centres lie 1/24 and 1/48
  // degree inside it. For AA00AA, -179.958 gives 57.5 minutes, which is cut to 57.
  const LocatorCase cases[] = {
      {"JN48QM", 9.375, 48.5 + 1.0 / 48,
       " 9\xF8"
       "22' Ost, ",
       "48\xF8"
       "31' Nord "},
      {"jn48qm", 9.375, 48.5 + 1.0 / 48,
       " 9\xF8"
       "22' Ost, ",
       "48\xF8"
       "31' Nord "},
      {"JO62QM", 13.375, 52.5 + 1.0 / 48,
       "13\xF8"
       "22' Ost, ",
       "52\xF8"
       "31' Nord "},
      {"AA00AA", -180 + 1.0 / 24, -90 + 1.0 / 48,
       "179\xF8"
       "57' West, ",
       "89\xF8"
       "58' Sued "},
      {"RR99XX", 180 - 1.0 / 24, 90 - 1.0 / 48,
       "179\xF8"
       "57' Ost, ",
       "89\xF8"
       "58' Nord "},
      {"      ", 0, 0,
       " 0\xF8"
       "00' West, ",
       " 0\xF8"
       "00' Sued "},
      // Only the first six characters count, and a longer all-blank text is no "none".
      {"JN48QM   ", 9.375, 48.5 + 1.0 / 48,
       " 9\xF8"
       "22' Ost, ",
       "48\xF8"
       "31' Nord "},
      {"         ", 20 * 191 - 180 + 2 * 240 + 191 / 12.0 + 1.0 / 24,
       10 * 191 - 90 + 240 + 191 / 24.0 + 1.0 / 48,
       "??\xF8?"
       "?'",
       "??\xF8?"
       "?'"},
  };
  for (const LocatorCase& c : cases) {
    SCOPED_TRACE(c.locator);
    Position p = LocatorToDegrees(c.locator);
    EXPECT_NEAR(p.lon, c.lon, 1e-9);
    EXPECT_NEAR(p.lat, c.lat, 1e-9);
    // Zero counts as not positive, which is why six blanks print West and Sued.
    EXPECT_EQ(FormatDegrees(p.lon, false), c.lonText);
    EXPECT_EQ(FormatDegrees(p.lat, true), c.latText);
  }
}

// These results depend on the parts wrapping at eight bits; a wider type would give -16 for the
// blank instead of 240.
TEST(LocatorToDegrees, MalformedCharactersWrapAsBytes) {
  // A blank in the fourth place gives 240; the bracketed part is 10*9 - 90 + 240 = 240.
  Position p = LocatorToDegrees("JJ4 AA");
  EXPECT_NEAR(p.lat, 240 + 1.0 / 48, 1e-9);
  // A first letter beyond R: S gives 20*18 - 180 = 180, plus the subsquare centre.
  EXPECT_NEAR(LocatorToDegrees("SA00AA").lon, 180 + 1.0 / 24, 1e-9);
  // Code 0x80 masked with 0xDF stays 0x80: 128 - 65 = 63 for the field.
  EXPECT_NEAR(LocatorToDegrees("\x80"
                               "A00AA")
                  .lon,
              20 * 63 - 180 + 1.0 / 24, 1e-9);
}

// The limit applies to whole degrees, so 360.5 is still printed while 361.5 is not. For -0.5 the
// whole part is zero, and West can come only from the value itself. 0.999 is 59.94 minutes and
// stays at 59.
TEST(FormatDegrees, EdgesOfTheText) {
  struct Case {
    double value;
    bool latitude;
    const char* text;
  } cases[] = {
      {10.0, true,
       "10\xF8"
       "00' Nord "},
      {-10.0, true,
       "10\xF8"
       "00' Sued "},
      {360.5, false,
       "360\xF8"
       "30' Ost, "},
      {361.5, false,
       "??\xF8?"
       "?'"},
      {-361.5, true,
       "??\xF8?"
       "?'"},
      {-0.5, false,
       " 0\xF8"
       "30' West, "},
      {0.999, true,
       " 0\xF8"
       "59' Nord "},
      {123.25, false,
       "123\xF8"
       "15' Ost, "},
      {std::nan(""), true,
       "??\xF8?"
       "?'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(FormatDegrees(c.value, c.latitude), c.text);
  }
}

TEST(ArcCos, RangeAndBeyond) {
  EXPECT_EQ(ArcCos(1), 0);
  EXPECT_DOUBLE_EQ(ArcCos(-1), std::numbers::pi);
  EXPECT_DOUBLE_EQ(ArcCos(0), std::numbers::pi / 2);
  EXPECT_NEAR(ArcCos(0.5), std::numbers::pi / 3, 1e-12);
  // Rounding can carry a cosine slightly past 1, for example between equal places, and that must
  // give an angle of 0 instead of NaN.
  EXPECT_EQ(ArcCos(1.0000001), 0);
  EXPECT_EQ(ArcCos(INFINITY), 0);
  EXPECT_DOUBLE_EQ(ArcCos(-1.0000001), std::numbers::pi);
  EXPECT_DOUBLE_EQ(ArcCos(-INFINITY), std::numbers::pi);
  EXPECT_TRUE(std::isnan(ArcCos(std::nan(""))));
}

}  // namespace
}  // namespace hop
