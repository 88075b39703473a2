// The web page: one self-contained HTML file with the SVG map inline, pan and zoom by mouse and
// keyboard, every station's report as data of the page (shown when the station is pointed at or
// chosen) and a search field for a call. It needs no network access.
#pragma once
#include <string>

#include "map/network_model.h"
#include "map/svg_map.h"

namespace hop {

// UTF-8. route may be null.
std::string RenderHtmlPage(const MapNetwork& network, const SvgMap& map, const MapRoute* route);

// A JSON text made safe to stand inside a <script> element ("<" written as \u003c).
std::string ScriptSafeJson(const std::string& json);

}  // namespace hop
