/*
 * Turns a network into one SVG text in two phases. Build() first settles the projection, the
 * wrapped texts and the picture's size, then lets one method after another append its layer to the
 * shared stream out_. The drawing methods read p_, width_ and mapHeight_, so none of them may run
 * before the sizing is done. Head() writes the style classes and symbols that later layers refer
 * to by name. Since SVG paints in document order, the order of the calls decides what covers what.
 */
#include "map/svg_map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "map/svg_builder.h"

namespace hop {
namespace {

double GraticuleStep(double span) {
  const double steps[] = {0.1, 0.2, 0.25, 0.5, 1, 2, 5, 10, 15, 30, 45, 90};
  for (double s : steps)
    if (span / s <= 8) return s;
  return 90;
}

}  // namespace

// Meant for one call per builder, as out_ keeps what was written.
SvgMap SvgBuilder::Build() {
  std::vector<Position> points;
  if (o_.region) {
    // Two opposite corners are enough, as the fit then covers just the region whatever stations
    // the network has.
    points = {{o_.region->lonMin, o_.region->latMin}, {o_.region->lonMax, o_.region->latMax}};
  } else {
    for (const MapStation& s : n_.stations)
      if (s.hasPosition) points.push_back({s.lon, s.lat});
  }
  std::vector<std::string> caption;
  if (route_ != nullptr && !o_.forPage) caption = CaptionLines(route_->report);
  if (o_.size) {
    // The caption wraps at the picture's width; the map takes what the footer leaves.
    width_ = o_.size->first;
    caption = Wrapped(caption, width_);
    // Has to precede Footer(), which includes the height of these lines.
    heardLines_ = HeardLines(width_);
    // A 600 pixel picture with five caption lines and no heard band has a footer of 280, which
    // leaves 320 for the map. The map keeps at least 100, and height_ then grows beyond the size
    // asked for.
    double mapH = std::max(100.0, o_.size->second - Footer(caption.size()));
    p_ = FitProjection(points, width_, mapH, kMargin, width_);
    // The fit may need less height than there is. Half the rest moves the origin down to centre
    // the map: with 320 available and 200 used, by 60. This must happen before p_.height is
    // overwritten.
    p_.originY += (mapH - p_.height) / 2;
    p_.height = mapH;
  } else {
    p_ = FitProjection(points, kMaxMapWidth, kMaxMapHeight, kMargin, kMinWidth);
    // Here the width is known only after the fit, so the texts are wrapped afterwards.
    width_ = p_.width;
    caption = Wrapped(caption, width_);
    heardLines_ = HeardLines(width_);
  }
  mapHeight_ = p_.height;
  height_ = o_.forPage ? mapHeight_ : mapHeight_ + Footer(caption.size());

  Head();
  BaseLayer();
  Graticule();
  // Bands and weak links go under the connection lines, critical stations under the symbols; the
  // route's rings and the labels come after the symbols so that they stay visible.
  if (o_.weak != nullptr) WeakLinks();
  if (n_.heard) HeardBands();
  Links();
  if (n_.heard) NewHeardLinks();
  if (route_ != nullptr) RouteLines();
  SpreadLegs();
  if (o_.weak != nullptr) WeakStations();
  Stations();
  if (route_ != nullptr) RouteRings();
  Labels();
  if (!o_.forPage) Legend(caption);
  out_ << "</svg>\n";
  return SvgMap{out_.str(), p_, width_, height_, labelsPlaced_};
}

// Opens the svg element, which Build() closes after the last layer. The data attributes give the
// page the projection with nine digits, enough to convert between pixels and degrees itself.
void SvgBuilder::Head() {
  out_ << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << Num(width_) << "\" height=\""
       << Num(height_) << "\" viewBox=\"0 0 " << Num(width_) << " " << Num(height_)
       << "\" font-family=\"DejaVu Sans Mono, Liberation Mono, monospace\"";
  char buf[320];
  std::snprintf(buf, sizeof buf,
                " data-lon-min=\"%.9g\" data-lat-max=\"%.9g\" data-kx=\"%.9g\" "
                "data-scale=\"%.9g\" data-origin-x=\"%.9g\" data-origin-y=\"%.9g\" "
                "data-map-height=\"%.9g\"",
                p_.lonMin, p_.latMax, p_.kx, p_.scale, p_.originX, p_.originY, mapHeight_);
  out_ << buf;
  // The box the page's whole-map view fills: the network's stations, or the region.
  double x1 = p_.X(p_.lonMax), y1 = p_.Y(p_.latMin);
  // Left, top, right and bottom in pixels, not a width and height: the origin is the north-west
  // corner, and x1, y1 is the south-east one.
  std::snprintf(buf, sizeof buf, " data-fit=\"%.1f %.1f %.1f %.1f\"", p_.originX, p_.originY, x1,
                y1);
  out_ << buf << ">\n<title>Packet-Radio-Netz</title>\n<style>\n";
  for (int i = 0; i < 7; ++i) {
    const LinkStyle& s = kLinkStyles[i];
    out_ << ".k" << i << "{stroke:" << s.color << ";stroke-width:" << Num(s.width);
    // A style without dashes leaves the property out and is drawn solid.
    if (*s.dash) out_ << ";stroke-dasharray:" << s.dash;
    out_ << "}\n";
  }
  out_ << ".links line{fill:none;stroke-linecap:butt}\n"
       << ".stations use,.stations g{stroke:#ffffff;stroke-width:1}\n"
       << ".links line,.routes line{vector-effect:non-scaling-stroke}\n"
       << ".faint{opacity:0.45}\n"
       << ".route{stroke:" << kRouteColor << ";stroke-width:6;stroke-linecap:round;fill:none}\n"
       << ".ring{stroke:" << kRouteColor
       << ";stroke-width:2.5;fill:none;vector-effect:non-scaling-stroke}\n"
       << ".labels{font-size:" << Num(kLabelFont) << "px}\n.labels text{fill:#202020}\n"
       << ".grid line{stroke:#d8d8d0;stroke-width:1}\n"
       << ".grid text,.legend text{font-size:10px;fill:#606060}\n"
       << ".legend .head{font-size:12px;fill:#202020;font-weight:bold}\n"
       << ".caption text{font-size:12px;fill:#202020;white-space:pre}\n";
  if (o_.base != nullptr)
    out_ << ".land{fill:" << kLandColor << ";fill-rule:evenodd;stroke:#8fa9bf;stroke-width:0.8}\n"
         << ".grenze{fill:none;stroke:#b4a48c;stroke-width:0.8;stroke-dasharray:4 2}\n"
         << ".basis path{vector-effect:non-scaling-stroke;stroke-linejoin:round}\n";
  if (n_.heard)
    out_ << ".gehoert line{fill:none;vector-effect:non-scaling-stroke}\n"
         << ".bestaetigt{stroke:" << kConfirmedColor
         << ";stroke-width:9;stroke-opacity:0.45;stroke-linecap:round}\n"
         << ".still{stroke:" << kQuietColor
         << ";stroke-width:9;stroke-opacity:0.5;stroke-dasharray:3 4}\n"
         << ".neu{stroke:" << kNewLinkColor << ";stroke-width:2.5;stroke-dasharray:8 5}\n";
  out_ << ".bein{stroke:#606060;stroke-width:1;vector-effect:non-scaling-stroke}\n"
       << ".ort{fill:#606060}\n";
  if (o_.weak != nullptr)
    out_ << ".bruecke{stroke:" << kBridgeColor
         << ";stroke-width:9;stroke-opacity:0.6;stroke-linecap:round;"
            "vector-effect:non-scaling-stroke}\n"
         << ".kritisch{fill:" << kCriticalColor << ";fill-opacity:0.55}\n";
  out_ << "</style>\n<defs>\n";
  // The ids s0 to s7 follow the station style index; the stations refer to them with use elements.
  for (int i = 0; i < 8; ++i)
    out_ << "<g id=\"s" << i << "\" fill=\"" << kStationStyles[i].color << "\">" << kSymbolShapes[i]
         << "</g>\n";
  // Written under the same condition as BaseLayer()'s reference to it, apart from the name being
  // fixed in both places.
  if (o_.base != nullptr && !o_.forPage)
    out_ << "<clipPath id=\"kartenfeld\"><rect width=\"" << Num(width_) << "\" height=\""
         << Num(mapHeight_) << "\"/></clipPath>\n";
  out_ << "</defs>\n<rect width=\"" << Num(width_) << "\" height=\"" << Num(height_)
       << "\" fill=\"#ffffff\"/>\n<rect width=\"" << Num(width_) << "\" height=\""
       << Num(mapHeight_) << "\" fill=\"" << (o_.base != nullptr ? kSeaColor : kPlainColor)
       << "\"/>\n";
}

void SvgBuilder::BaseLayer() {
  if (o_.base == nullptr) return;
  // Legend() asks with the same arguments, so the scale it names is the one drawn.
  const BaseMapScale& scale = ScaleFor(*o_.base, p_.scale);
  Box box{-10, -10, width_ + 10, mapHeight_ + 10};
  // A page drawing of 820 x 1000 gets land from -820 to 1640 across and from -1000 to 2000 down,
  // so there is map to show when it is moved.
  if (o_.forPage) box = {-width_, -mapHeight_, 2 * width_, 2 * mapHeight_};
  BaseMapPaths paths = BaseMapSvgPaths(scale, p_, box, o_.forPage ? 0.25 : 0.4);
  out_ << "<g class=\"basis\" data-massstab=\"" << scale.name << "\"";
  if (!o_.forPage) out_ << " clip-path=\"url(#kartenfeld)\"";
  out_ << ">\n";
  if (!paths.land.empty()) out_ << "<path class=\"land\" d=\"" << paths.land << "\"/>\n";
  if (!paths.borders.empty()) out_ << "<path class=\"grenze\" d=\"" << paths.borders << "\"/>\n";
  out_ << "</g>\n";
}

// The step comes from the picture itself even when the lines reach further for the page; otherwise
// the page's threefold extent would give a coarser grid.
void SvgBuilder::Graticule() {
  double left = 0, top = 0, right = width_, bottom = mapHeight_;
  if (o_.forPage) left = -width_, top = -mapHeight_, right = 2 * width_, bottom = 2 * mapHeight_;
  // The inverse of p_.X() at pixel 0. With originX 117.533 and 146.23 pixels per degree, lonMin
  // 9.375 gives 8.57; a width of 820 ends at 14.18, so lines fall on 9 to 14.
  double lonLeft = p_.lonMin + (0 - p_.originX) / (p_.kx * p_.scale);
  double lonRight = p_.lonMin + (width_ - p_.originX) / (p_.kx * p_.scale);
  double latTop = p_.latMax + p_.originY / p_.scale;
  double latBottom = p_.latMax - (mapHeight_ - p_.originY) / p_.scale;
  double step = GraticuleStep(std::max(lonRight - lonLeft, latTop - latBottom));
  double lonFrom = p_.lonMin + (left - p_.originX) / (p_.kx * p_.scale);
  double lonTo = p_.lonMin + (right - p_.originX) / (p_.kx * p_.scale);
  double latFrom = p_.latMax - (bottom - p_.originY) / p_.scale;
  double latTo = p_.latMax + (p_.originY - top) / p_.scale;
  out_ << "<g class=\"grid\">\n";
  // Starts at the first multiple of the step inside the range. Values beyond 180 degrees, which a
  // wide drawing can reach, are skipped.
  for (double lon = std::ceil(lonFrom / step) * step; lon <= lonTo; lon += step) {
    if (lon < -180 || lon > 180) continue;
    double x = p_.X(lon);
    out_ << "<line x1=\"" << Num(x) << "\" y1=\"" << Num(top) << "\" x2=\"" << Num(x) << "\" y2=\""
         << Num(bottom) << "\"/><text x=\"" << Num(x + 3) << "\" y=\"12\">" << DegreeText(lon)
         << "\xC2\xB0" << (lon < 0 ? " W" : " O") << "</text>\n";
  }
  for (double lat = std::ceil(latFrom / step) * step; lat <= latTo; lat += step) {
    if (lat < -90 || lat > 90) continue;
    double y = p_.Y(lat);
    out_ << "<line x1=\"" << Num(left) << "\" y1=\"" << Num(y) << "\" x2=\"" << Num(right)
         << "\" y2=\"" << Num(y) << "\"/><text x=\"3\" y=\"" << Num(y - 3) << "\">"
         << DegreeText(lat) << "\xC2\xB0" << (lat < 0 ? " S" : " N") << "</text>\n";
  }
  out_ << "</g>\n";
}

SvgMap RenderSvgMap(const MapNetwork& network, const MapRoute* route, const SvgOptions& options) {
  // The builder holds references to its arguments; it lives just for this expression, and the
  // returned SvgMap owns its text.
  return SvgBuilder(network, route, options).Build();
}

}  // namespace hop
