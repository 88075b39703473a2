// The map as SVG: base map (land, coasts, borders), graticule, connections drawn by state,
// stations drawn by type (those sharing a position spread around it), calls where they find
// room, legend, scale bar and, with a route, the route on top and its report as the caption;
// the weak points on request. Every station and connection element carries data-* attributes
// for the web page.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "map/base_map.h"
#include "map/map_options.h"
#include "map/network_model.h"
#include "map/projection.h"
#include "map/weak_points.h"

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
inline constexpr const char* kLandColor = "#f3f0e2";
inline constexpr const char* kPlainColor = "#f7f7f0";  // the map without a base map
inline constexpr const char* kSeaColor = "#dbe7f0";
inline constexpr const char* kCriticalColor = "#ff2a00";
inline constexpr const char* kBridgeColor = "#ffb300";

// Radius of the circle on which stations sharing one position are drawn, in pixels.
double SpreadRadius(size_t stations);

// Style of a connection by its StatusCode, of a station symbol by its TypeCode.
const LinkStyle& LinkStyleFor(uint8_t status);
const StationStyle& StationStyleFor(uint8_t type);
// The symbol's SVG elements, centred on 0,0.
const char* StationSymbolShape(uint8_t type);

struct SvgMap {
  std::string svg;  // UTF-8
  MapProjection projection;
  double width = 0, height = 0;  // of the whole picture
  int labelsPlaced = 0;
};

struct SvgOptions {
  std::optional<std::pair<int, int>> size;  // the whole picture; else fitted to the network
  std::optional<MapRegion> region;          // the area drawn; else the network's
  const WeakPoints* weak = nullptr;         // critical stations and bridges marked, in the legend
  const BaseMap* base = nullptr;            // no base map when null
  // For the web page: no legend or caption (the page has its own), the base map reaching a
  // drawing's size beyond each side, the weak points' marks drawn (the page switches them).
  bool forPage = false;
};

// route may be null; a route without stations draws nothing but its report.
SvgMap RenderSvgMap(const MapNetwork& network, const MapRoute* route,
                    const SvgOptions& options = {});

// Code page 437 text as the drawing shows it: UTF-8, control characters other than the tab (and
// the line feed when keepLines) as "?". A station's call so drawn is its key on the web page too.
std::string DrawnText(const std::string& cp437, bool keepLines = false);
// DrawnText with the XML specials escaped.
std::string XmlText(const std::string& cp437, bool keepLines = false);

}  // namespace hop
