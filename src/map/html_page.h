// The web page: one self-contained HTML file with the SVG map inline, pan and zoom by mouse and
// keyboard, every station's report as data of the page (shown when the station is pointed at or
// chosen), a search field for a call, a legend and a switch for the weak points. Nearby stations
// are grouped with a count at the whole-network scale and open up on zoom. It needs no network
// access. The page's styles and script are html_page.css and html_page.js.
#pragma once
#include <string>

#include "map/network_model.h"
#include "map/svg_map.h"
#include "map/weak_points.h"

namespace hop {

// UTF-8. map is the drawing made for the page (SvgOptions::forPage); route may be null;
// showWeak switches the weak points on at the start.
std::string RenderHtmlPage(const MapNetwork& network, const SvgMap& map, const MapRoute* route,
                           const WeakPoints& weak, bool showWeak);

// A JSON text made safe to stand inside a <script> element ("<" written as \u003c).
std::string ScriptSafeJson(const std::string& json);

// The route report for a <pre>: XML-escaped, and every piece that must not be broken across
// lines (a link symbol with the calls around it up to the next blank) in a nowrap span.
std::string RouteReportHtml(const std::string& report);

}  // namespace hop
