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
#include "map/map_styles.h"
#include "map/network_model.h"
#include "map/projection.h"
#include "map/station_spread.h"
#include "map/svg_text.h"
#include "map/weak_points.h"

namespace hop {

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

}  // namespace hop
