// The base map under the network: land, coast lines and the borders between countries from
// Natural Earth (public domain) at two scales, 1:110m and 1:50m, converted at build time from
// the npm package world-atlas into a compact form compiled into hopmap, and drawn as SVG paths
// clipped to a box of the drawing.
//
// The compact form: "HOPBASE1", the number of scales (varint), then per scale four doubles
// (little-endian: x scale, y scale, x offset, y offset of the quantized grid), the land rings
// and the border lines, each as a count (varint) of lines, each line as a count of points and
// its points as zigzag varint differences of the grid positions, the first from 0,0.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "map/label_placement.h"
#include "map/projection.h"
#include "viewer/geo/locator.h"

namespace hop {

struct BaseMapScale {
  const char* name = "";                       // "1:110m", "1:50m"
  std::vector<std::vector<Position>> land;     // closed rings, the first point not repeated
  std::vector<std::vector<Position>> borders;  // open lines
};

struct BaseMap {
  std::vector<BaseMapScale> scales;  // coarse first
};

// False (and out left empty) for data that is not in the compact form or is cut short.
bool DecodeBaseMap(std::string_view bytes, BaseMap& out);

// The compiled-in map, decoded on first use; null when hopmap was built without the data.
const BaseMap* BuiltInBaseMap();

// The scale that fits a drawing of so many pixels per degree of latitude: 1:50m from 6 on.
const BaseMapScale& ScaleFor(const BaseMap& map, double pixelsPerDegree);

struct BaseMapPaths {
  std::string land;     // SVG path data, empty when no land meets the box
  std::string borders;  // likewise
};

// The land rings and border lines of a scale projected, clipped to the box (pixels) and
// thinned to points at least `tolerance` pixels apart.
BaseMapPaths BaseMapSvgPaths(const BaseMapScale& scale, const MapProjection& p, const Box& box,
                             double tolerance = 0.4);

// Sutherland-Hodgman: the part of a closed ring inside the box (empty when none).
std::vector<std::pair<double, double>> ClipRing(const std::vector<std::pair<double, double>>& ring,
                                                const Box& box);
// The pieces of an open line inside the box.
std::vector<std::vector<std::pair<double, double>>> ClipLine(
    const std::vector<std::pair<double, double>>& line, const Box& box);

}  // namespace hop
