/*
 * Checks the decoding, clipping and path output of the base map against values worked out by hand.
 * SmallMap builds a valid one-scale byte string from Varint and Double; the decoding test cuts and
 * alters it, and the path test draws it. Area turns a clipped ring into one number, so those
 * checks do not depend on the ring's first corner or direction. The built-in map is tested only
 * where HOP_HAVE_BASE_MAP is defined, with OnLand probing known places.
 */
#include "map/base_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace hop {
namespace {

using XY = std::pair<double, double>;

// Shoelace sum over an open ring; the modulo joins the last point to the first. An empty ring
// gives 0. For the corners (5,0) (10,0) (10,10) (5,10) the terms are 0, 100, 50 and -50, so the
// area is 100 / 2 = 50.
double Area(const std::vector<XY>& ring) {
  double a = 0;
  for (size_t i = 0; i < ring.size(); ++i) {
    const XY& p = ring[i];
    const XY& q = ring[(i + 1) % ring.size()];
    a += p.first * q.second - q.first * p.second;
  }
  return std::fabs(a) / 2;
}

#ifdef HOP_HAVE_BASE_MAP
// Even-odd rule over every land ring of a scale.
bool OnLand(const BaseMapScale& s, double lon, double lat) {
  // Flips at each edge crossed to the east of the point, so a ring lying inside another takes its
  // area out of the land again.
  bool inside = false;
  for (const std::vector<Position>& ring : s.land)
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
      const Position& a = ring[i];
      const Position& b = ring[j];
      // The half-open comparison counts a corner at exactly this latitude for one of its two
      // edges. It also rules out a.lat == b.lat before the division.
      if ((a.lat > lat) != (b.lat > lat) &&
          lon < (b.lon - a.lon) * (lat - a.lat) / (b.lat - a.lat) + a.lon)
        inside = !inside;
    }
  return inside;
}

TEST(BuiltInBaseMap, LandAndBordersWhereTheyBelong) {
  const BaseMap* map = BuiltInBaseMap();
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(map->scales.size(), 2u);
  EXPECT_STREQ(map->scales[0].name, "1:110m");
  EXPECT_STREQ(map->scales[1].name, "1:50m");
  for (const BaseMapScale& s : map->scales) {
    SCOPED_TRACE(s.name);
    EXPECT_FALSE(s.borders.empty());
    struct Place {
      const char* what;
      double lon, lat;
      bool land;
    } places[] = {
        {"Kassel", 9.5, 51.3, true},           {"Wien", 16.4, 48.2, true},
        {"North Sea", 3.5, 55.5, false},       {"Atlantic", -30, 40, false},
        {"Bodensee's shore", 9.0, 47.8, true}, {"Tasmania", 146.8, -42, true},
    };
    for (const Place& p : places) EXPECT_EQ(OnLand(s, p.lon, p.lat), p.land) << p.what;
  }
  // The finer scale has more detail.
  size_t coarse = 0, fine = 0;
  for (const auto& r : map->scales[0].land) coarse += r.size();
  for (const auto& r : map->scales[1].land) fine += r.size();
  EXPECT_GT(fine, 5 * coarse);
  // Addresses are compared, so ScaleFor has to return an element of the map itself; the larger
  // argument picks the finer scale.
  EXPECT_EQ(&ScaleFor(*map, 100), &map->scales[1]);
  EXPECT_EQ(&ScaleFor(*map, 3), &map->scales[0]);
}
#endif

// Seven bits a byte, lowest first, with the high bit set on all but the last byte: 300 becomes
// 0xAC 0x02.
std::string Varint(uint64_t v) {
  std::string out;
  while (v >= 0x80) {
    out += static_cast<char>((v & 0x7f) | 0x80);
    v >>= 7;
  }
  return out + static_cast<char>(v);
}
std::string Double(double v) {
  char b[8];
  std::memcpy(b, &v, 8);
  // The explicit length keeps the zero bytes that most of these doubles contain.
  return std::string(b, 8);
}

// One scale: a grid of whole degrees from (-5, 40), one land triangle (-5, 40) (5, 40) (-5, 50)
// closed, one border from (-3, 43) to (-2, 43).
std::string SmallMap() {
  std::string s = "HOPBASE1" + Varint(1) + Double(1) + Double(1) + Double(-5) + Double(40);
  s += Varint(1) + Varint(4);
  // Each point is a step from the one before, with the sign in the lowest bit: 10 is written as
  // 20, -10 as 19.
  for (int d : {0, 0, 10, 0, -10, 10, 0, -10}) s += Varint(d < 0 ? (-d) * 2 - 1 : d * 2);
  // The steps 4, 6 and 2, 0 decode to (2, 3) and (1, 0), which from the origin (-5, 40) gives (-3,
  // 43) and (-2, 43).
  s += Varint(1) + Varint(2) + Varint(4) + Varint(6) + Varint(2) + Varint(0);
  return s;
}

TEST(DecodeBaseMap, ReadsTheCompactFormAndRefusesEveryCutOrDamage) {
  BaseMap map;
  ASSERT_TRUE(DecodeBaseMap(SmallMap(), map));
  ASSERT_EQ(map.scales.size(), 1u);
  EXPECT_STREQ(map.scales[0].name, "1:50m");
  ASSERT_EQ(map.scales[0].land.size(), 1u);
  ASSERT_EQ(map.scales[0].land[0].size(), 3u);  // the repeated first point dropped
  EXPECT_DOUBLE_EQ(map.scales[0].land[0][1].lon, 5);
  EXPECT_DOUBLE_EQ(map.scales[0].land[0][1].lat, 40);
  EXPECT_DOUBLE_EQ(map.scales[0].land[0][2].lon, -5);
  EXPECT_DOUBLE_EQ(map.scales[0].land[0][2].lat, 50);
  ASSERT_EQ(map.scales[0].borders.size(), 1u);
  EXPECT_DOUBLE_EQ(map.scales[0].borders[0][0].lon, -3);
  EXPECT_DOUBLE_EQ(map.scales[0].borders[0][1].lon, -2);
  EXPECT_DOUBLE_EQ(map.scales[0].borders[0][1].lat, 43);
  std::string whole = SmallMap();
  for (size_t n = 0; n < whole.size(); ++n)
    EXPECT_FALSE(DecodeBaseMap(whole.substr(0, n), map)) << n;
  // The map was filled by the successful decoding above, so this shows that a failed one leaves no
  // old scales behind.
  EXPECT_TRUE(map.scales.empty());
  EXPECT_FALSE(DecodeBaseMap(whole + "x", map));
  EXPECT_FALSE(DecodeBaseMap("HOPBASE2" + whole.substr(8), map));
  // Claims 2^60 rings with no bytes behind the count; the decoder has to refuse it instead of
  // making room for them.
  std::string huge = "HOPBASE1" + Varint(1) + Double(1) + Double(1) + Double(0) + Double(0) +
                     Varint(uint64_t{1} << 60);
  EXPECT_FALSE(DecodeBaseMap(huge, map));
}

TEST(ClipRing, KeepsThePartInsideTheBox) {
  std::vector<XY> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  EXPECT_DOUBLE_EQ(Area(ClipRing(square, {5, -5, 15, 15})), 50);
  // No corner of the square lies in this box, so the result is the box itself.
  EXPECT_DOUBLE_EQ(Area(ClipRing(square, {2, 2, 4, 4})), 4);
  EXPECT_TRUE(ClipRing(square, {20, 20, 30, 30}).empty());
  EXPECT_DOUBLE_EQ(Area(ClipRing(square, {-1, -1, 11, 11})), 100);
}

TEST(ClipLine, PiecesInsideTheBox) {
  // In, out across the right edge, back in, out again.
  std::vector<XY> line = {{1, 1}, {5, 1}, {15, 1}, {15, 5}, {5, 5}, {5, 20}};
  auto pieces = ClipLine(line, {0, 0, 10, 10});
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0], (std::vector<XY>{{1, 1}, {5, 1}, {10, 1}}));
  EXPECT_EQ(pieces[1], (std::vector<XY>{{10, 5}, {5, 5}, {5, 10}}));
  EXPECT_TRUE(ClipLine({{20, 20}, {30, 30}}, {0, 0, 10, 10}).empty());
}

TEST(BaseMapSvgPaths, ProjectedClippedAndThinned) {
  BaseMap map;
  ASSERT_TRUE(DecodeBaseMap(SmallMap(), map));
  MapProjection p;
  p.lonMin = -5;
  p.latMax = 50;
  p.kx = 1;
  p.scale = 10;  // 10 pixels a degree; (-5, 50) at 0, 0
  BaseMapPaths whole = BaseMapSvgPaths(map.scales[0], p, {-1, -1, 1000, 1000});
  EXPECT_EQ(whole.land, "M0 100l100 0-100-100z");
  EXPECT_EQ(whole.borders, "M20 70l10 0");
  // Cut at y 50 and x 25: the triangle's lower part, the border's right half.
  BaseMapPaths cut = BaseMapSvgPaths(map.scales[0], p, {25, 50, 1000, 1000});
  // The slanted side is the line y = x, so it meets the upper cut at (50, 50); the left cut runs
  // from (25, 50) to (25, 100).
  EXPECT_EQ(cut.land, "M25 50l0 50 75 0-50-50z");
  EXPECT_EQ(cut.borders, "M25 70l5 0");
  EXPECT_EQ(BaseMapSvgPaths(map.scales[0], p, {200, 200, 300, 300}).land, "");
  // Points nearer than the tolerance to the last one kept are left out.
  p.scale = 0.05;
  EXPECT_EQ(BaseMapSvgPaths(map.scales[0], p, {-1, -1, 1000, 1000}, 0.4).land,
            "M0 0.5l0.5 0-0.5-0.5z");
  // At 0.05 pixels a degree both other corners lie 0.5 from the first, under the tolerance of 0.6,
  // and a single point draws nothing.
  EXPECT_EQ(BaseMapSvgPaths(map.scales[0], p, {-1, -1, 1000, 1000}, 0.6).land, "");
}

}  // namespace
}  // namespace hop
