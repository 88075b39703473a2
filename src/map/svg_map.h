// The map as SVG: graticule, connections drawn by state, stations drawn by type, calls where
// they find room, legend, scale bar and, with a route, the route on top and its report as the
// caption. Every station and connection element carries data-* attributes for the web page.
#pragma once
#include <cstdint>
#include <string>

#include "map/network_model.h"
#include "map/projection.h"

namespace hop {

struct LinkStyle {
  const char* word;   // legend text
  const char* color;  // stroke
  double width;
  const char* dash;  // stroke-dasharray, empty for a solid line
};
struct StationStyle {
  const char* word;
  const char* color;  // fill of the symbol
};

inline constexpr const char* kRouteColor = "#ff00ff";

// Style of a connection by its StatusCode, of a station symbol by its TypeCode.
const LinkStyle& LinkStyleFor(uint8_t status);
const StationStyle& StationStyleFor(uint8_t type);

struct SvgMap {
  std::string svg;  // UTF-8
  MapProjection projection;
  double width = 0, height = 0;  // of the whole picture
  int labelsPlaced = 0;
};

// route may be null; a route without stations draws nothing but its report.
SvgMap RenderSvgMap(const MapNetwork& network, const MapRoute* route);

// Code page 437 text to UTF-8 with the XML specials escaped; control characters other than
// the tab (and the line feed when keepLines) become "?".
std::string XmlText(const std::string& cp437, bool keepLines = false);

}  // namespace hop
