#include "map/svg_map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "common/codes.h"
#include "common/console.h"
#include "map/heard_marks.h"
#include "map/label_placement.h"
#include "map/route_caption.h"

namespace hop {

namespace {

constexpr double kMaxMapWidth = 1400;
constexpr double kMaxMapHeight = 1000;
constexpr double kMargin = 40;
constexpr double kMinWidth = 820;
constexpr double kLabelFont = 11;
constexpr double kLabelCharWidth = 6.6;  // 0.6 em of a monospace font
constexpr double kMarkerRadius = 6;
constexpr double kCaptionLine = 15;
constexpr double kLegendHeight = 195;
constexpr double kCaptionCharWidth = 7.2;  // 0.6 em of the caption's 12 pixels
constexpr double kLegendCharWidth = 6;     // 0.6 em of the legend's 10 pixels
constexpr double kHeardLine = 14;

const char kConfirmedColor[] = "#22c55e";
const char kQuietColor[] = "#d0006f";
const char kNewLinkColor[] = "#0a6cff";

const LinkStyle kLinkStyles[] = {
    {"in Betrieb", "#1a7f37", 2, ""},   {"geplant", "#8c8c8c", 1.5, "7 5"},
    {"im Test", "#e08a00", 2, "2 3"},   {"defekt", "#cc2222", 1.5, "7 5"},
    {"per Draht", "#6a3d9a", 3.5, ""},  {"instabil", "#a0522d", 2, "2 3"},
    {"unbekannt", "#bbbbbb", 1, "1 2"},
};

const StationStyle kStationStyles[] = {
    {"Digipeater", "#1f5fbf"},    {"Mailbox", "#c0392b"},      {"Link-Digi", "#16a085"},
    {"Gateway", "#8e44ad"},       {"Cluster-Node", "#d35400"}, {"Wetter-Stn", "#b7950b"},
    {"TCP/IP-Server", "#2c3e50"}, {"Unbekannt", "#7f8c8d"},
};

int LinkStyleIndex(uint8_t status) { return status <= 5 ? status : 6; }
int StationStyleIndex(uint8_t type) { return type <= 7 ? type : 7; }

// Symbols centred on 0,0, one per station type.
const char* const kSymbolShapes[] = {
    "<circle r=\"6\"/>",
    "<rect x=\"-5.5\" y=\"-5.5\" width=\"11\" height=\"11\"/>",
    "<path d=\"M0-7L7 0L0 7L-7 0Z\"/>",
    "<path d=\"M0-7L6.5 5L-6.5 5Z\"/>",
    "<path d=\"M0 7L6.5-5L-6.5-5Z\"/>",
    "<path d=\"M-2.5-7h5v4.5h4.5v5h-4.5v4.5h-5v-4.5h-4.5v-5h4.5Z\"/>",
    "<rect x=\"-7\" y=\"-4.5\" width=\"14\" height=\"9\" rx=\"2\"/>",
    "<circle r=\"4.5\"/>",
};

std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  std::string s = buf;
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  if (s == "-0") s = "0";
  return s;
}

// A degree value for graticule labels, German style ("9,5").
std::string DegreeText(double v) {
  char buf[32];
  double r = std::round(v * 100) / 100;
  if (std::fabs(r - std::round(r)) < 1e-9)
    std::snprintf(buf, sizeof buf, "%.0f", std::fabs(r));
  else
    std::snprintf(buf, sizeof buf, "%g", std::fabs(r));
  std::string s = buf;
  std::replace(s.begin(), s.end(), '.', ',');
  return s;
}

double GraticuleStep(double span) {
  const double steps[] = {0.1, 0.2, 0.25, 0.5, 1, 2, 5, 10, 15, 30, 45, 90};
  for (double s : steps)
    if (span / s <= 8) return s;
  return 90;
}

double NiceKm(double km) {
  double p = std::pow(10.0, std::floor(std::log10(km)));
  for (double m : {5.0, 2.0, 1.0})
    if (m * p <= km) return m * p;
  return p;
}

// Stations sharing one position, drawn on a circle around it.
struct Spread {
  double dx = 0, dy = 0;  // offset of the symbol from the position
  bool spread = false;
};

std::vector<Spread> SpreadStations(const MapNetwork& n) {
  std::vector<Spread> out(n.stations.size());
  std::map<std::pair<double, double>, std::vector<int>> at;
  for (size_t i = 0; i < n.stations.size(); ++i)
    if (n.stations[i].hasPosition)
      at[{n.stations[i].lon, n.stations[i].lat}].push_back(static_cast<int>(i));
  for (const auto& [where, members] : at) {
    if (members.size() < 2) continue;
    double r = SpreadRadius(members.size());
    for (size_t k = 0; k < members.size(); ++k) {
      double a =
          -M_PI / 2 + 2 * M_PI * static_cast<double>(k) / static_cast<double>(members.size());
      out[members[k]] = {r * std::cos(a), r * std::sin(a), true};
    }
  }
  return out;
}

class SvgBuilder {
 public:
  SvgBuilder(const MapNetwork& n, const MapRoute* r, const SvgOptions& o)
      : n_(n), route_(r), o_(o), spread_(SpreadStations(n)) {}

  SvgMap Build() {
    std::vector<Position> points;
    if (o_.region) {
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
      heardLines_ = HeardLines(width_);
      double mapH = std::max(100.0, o_.size->second - Footer(caption.size()));
      p_ = FitProjection(points, width_, mapH, kMargin, width_);
      p_.originY += (mapH - p_.height) / 2;
      p_.height = mapH;
    } else {
      p_ = FitProjection(points, kMaxMapWidth, kMaxMapHeight, kMargin, kMinWidth);
      width_ = p_.width;
      caption = Wrapped(caption, width_);
      heardLines_ = HeardLines(width_);
    }
    mapHeight_ = p_.height;
    height_ = o_.forPage ? mapHeight_ : mapHeight_ + Footer(caption.size());

    Head();
    BaseLayer();
    Graticule();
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

 private:
  double Footer(size_t captionLines) const {
    return kLegendHeight + HeardHeight() +
           (captionLines == 0 ? 0 : 10 + kCaptionLine * captionLines);
  }
  // The band below the legend that --heard adds: its head, the three marks, and the heard
  // nodes and links that are not on the map.
  double HeardHeight() const {
    if (!n_.heard || o_.forPage) return 0;
    return 44 + kHeardLine * static_cast<double>(heardLines_.size());
  }
  // "Nicht auf der Karte: ..." wrapped to the picture's width.
  std::vector<std::string> HeardLines(double width) const {
    if (!n_.heard || o_.forPage) return {};
    const MapHeard& h = *n_.heard;
    std::string nodes, links;
    for (const MapHeardNode& node : h.newNodes) nodes += (nodes.empty() ? "" : ", ") + node.call;
    for (const MapHeardLink& l : h.newLinks)
      if (!h.Drawn(l, n_.stations)) links += (links.empty() ? "" : ", ") + l.callA + "/" + l.callB;
    if (nodes.empty() && links.empty()) return {};
    std::string text = "Neu geh\x94rt, nicht auf der Karte:";
    if (!nodes.empty()) text += " Knoten " + nodes + (links.empty() ? "" : ";");
    if (!links.empty()) text += " Links " + links;
    size_t chars = static_cast<size_t>(std::max(20.0, (width - 40) / kLegendCharWidth));
    return WrapCaptionLine(text, chars);
  }

  static std::vector<std::string> CaptionLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) lines.push_back(line);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    while (!lines.empty() && lines.front().empty()) lines.erase(lines.begin());
    return lines;
  }

  static std::vector<std::string> Wrapped(const std::vector<std::string>& lines, double width) {
    size_t chars = static_cast<size_t>(std::max(20.0, (width - 40) / kCaptionCharWidth));
    std::vector<std::string> out;
    for (const std::string& line : lines)
      for (std::string& piece : WrapCaptionLine(line, chars)) out.push_back(std::move(piece));
    return out;
  }

  int Index(const MapStation& s) const { return static_cast<int>(&s - n_.stations.data()); }
  // The position, and the symbol's place (beside it when the position is shared).
  double X(const MapStation& s) const { return p_.X(s.lon); }
  double Y(const MapStation& s) const { return p_.Y(s.lat); }
  double SymbolX(const MapStation& s) const { return X(s) + spread_[Index(s)].dx; }
  double SymbolY(const MapStation& s) const { return Y(s) + spread_[Index(s)].dy; }

  void Head() {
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
    std::snprintf(buf, sizeof buf, " data-fit=\"%.1f %.1f %.1f %.1f\"", p_.originX, p_.originY, x1,
                  y1);
    out_ << buf << ">\n<title>Packet-Radio-Netz</title>\n<style>\n";
    for (int i = 0; i < 7; ++i) {
      const LinkStyle& s = kLinkStyles[i];
      out_ << ".k" << i << "{stroke:" << s.color << ";stroke-width:" << Num(s.width);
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
    for (int i = 0; i < 8; ++i)
      out_ << "<g id=\"s" << i << "\" fill=\"" << kStationStyles[i].color << "\">"
           << kSymbolShapes[i] << "</g>\n";
    if (o_.base != nullptr && !o_.forPage)
      out_ << "<clipPath id=\"kartenfeld\"><rect width=\"" << Num(width_) << "\" height=\""
           << Num(mapHeight_) << "\"/></clipPath>\n";
    out_ << "</defs>\n<rect width=\"" << Num(width_) << "\" height=\"" << Num(height_)
         << "\" fill=\"#ffffff\"/>\n<rect width=\"" << Num(width_) << "\" height=\""
         << Num(mapHeight_) << "\" fill=\"" << (o_.base != nullptr ? kSeaColor : kPlainColor)
         << "\"/>\n";
  }

  // Land and borders, cut a little outside the drawn area (so that the cut edges are not seen)
  // and clipped to it exactly; the page's reach a drawing's size beyond every side.
  void BaseLayer() {
    if (o_.base == nullptr) return;
    const BaseMapScale& scale = ScaleFor(*o_.base, p_.scale);
    Box box{-10, -10, width_ + 10, mapHeight_ + 10};
    if (o_.forPage) box = {-width_, -mapHeight_, 2 * width_, 2 * mapHeight_};
    BaseMapPaths paths = BaseMapSvgPaths(scale, p_, box, o_.forPage ? 0.25 : 0.4);
    out_ << "<g class=\"basis\" data-massstab=\"" << scale.name << "\"";
    if (!o_.forPage) out_ << " clip-path=\"url(#kartenfeld)\"";
    out_ << ">\n";
    if (!paths.land.empty()) out_ << "<path class=\"land\" d=\"" << paths.land << "\"/>\n";
    if (!paths.borders.empty()) out_ << "<path class=\"grenze\" d=\"" << paths.borders << "\"/>\n";
    out_ << "</g>\n";
  }

  // Whole degrees (or their parts) across the drawing; on the page across the base map's reach.
  void Graticule() {
    double left = 0, top = 0, right = width_, bottom = mapHeight_;
    if (o_.forPage) left = -width_, top = -mapHeight_, right = 2 * width_, bottom = 2 * mapHeight_;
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
    for (double lon = std::ceil(lonFrom / step) * step; lon <= lonTo; lon += step) {
      if (lon < -180 || lon > 180) continue;
      double x = p_.X(lon);
      out_ << "<line x1=\"" << Num(x) << "\" y1=\"" << Num(top) << "\" x2=\"" << Num(x)
           << "\" y2=\"" << Num(bottom) << "\"/><text x=\"" << Num(x + 3) << "\" y=\"12\">"
           << DegreeText(lon) << "\xC2\xB0" << (lon < 0 ? " W" : " O") << "</text>\n";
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

  void WeakLinks() {
    out_ << "<g class=\"schwach\">\n";
    for (size_t i = 0; i < n_.links.size(); ++i) {
      const MapLink& l = n_.links[i];
      const MapStation& a = n_.stations[l.a];
      const MapStation& b = n_.stations[l.b];
      if (!o_.weak->bridge[i] || !a.hasPosition || !b.hasPosition) continue;
      out_ << "<line class=\"bruecke\" x1=\"" << Num(X(a)) << "\" y1=\"" << Num(Y(a)) << "\" x2=\""
           << Num(X(b)) << "\" y2=\"" << Num(Y(b)) << "\" data-from=\"" << XmlText(a.call)
           << "\" data-to=\"" << XmlText(b.call) << "\"/>\n";
    }
    out_ << "</g>\n";
  }

  void WeakStations() {
    out_ << "<g class=\"schwach\">\n";
    for (const MapStation& s : n_.stations) {
      if (!s.hasPosition || !o_.weak->critical[Index(s)]) continue;
      out_ << "<circle class=\"kritisch\" cx=\"" << Num(SymbolX(s)) << "\" cy=\"" << Num(SymbolY(s))
           << "\" r=\"11\" data-call=\"" << XmlText(s.call) << "\"/>\n";
    }
    out_ << "</g>\n";
  }

  // Bands under the listed connections: confirmed ones green, quiet ones dotted red.
  void HeardBands() {
    out_ << "<g class=\"gehoert\">\n";
    for (size_t i = 0; i < n_.links.size(); ++i) {
      const MapLink& l = n_.links[i];
      const MapStation& a = n_.stations[l.a];
      const MapStation& b = n_.stations[l.b];
      HeardState heard = n_.heard->state[i];
      if (!a.hasPosition || !b.hasPosition) continue;
      if (heard != HeardState::kConfirmed && heard != HeardState::kQuiet) continue;
      out_ << "<line class=\"" << (heard == HeardState::kConfirmed ? "bestaetigt" : "still")
           << "\" x1=\"" << Num(X(a)) << "\" y1=\"" << Num(Y(a)) << "\" x2=\"" << Num(X(b))
           << "\" y2=\"" << Num(Y(b)) << "\" data-from=\"" << XmlText(a.call) << "\" data-to=\""
           << XmlText(b.call) << "\" data-heard=\"" << XmlText(HeardStateText(heard)) << "\"/>\n";
    }
    out_ << "</g>\n";
  }

  // Heard links that the link list lacks, dashed, where both ends have a position.
  void NewHeardLinks() {
    out_ << "<g class=\"gehoert\">\n";
    const MapHeard& h = *n_.heard;
    for (const MapHeardLink& l : h.newLinks) {
      if (!h.Drawn(l, n_.stations)) continue;
      const MapStation& a = n_.stations[l.a];
      const MapStation& b = n_.stations[l.b];
      out_ << "<line class=\"neu\" x1=\"" << Num(X(a)) << "\" y1=\"" << Num(Y(a)) << "\" x2=\""
           << Num(X(b)) << "\" y2=\"" << Num(Y(b)) << "\" data-from=\"" << XmlText(a.call)
           << "\" data-to=\"" << XmlText(b.call) << "\" data-heard=\"neu\" data-quality=\""
           << l.quality << "\"/>\n";
    }
    out_ << "</g>\n";
  }

  void Links() {
    out_ << "<g class=\"links\">\n";
    for (const MapLink& l : n_.links) {
      const MapStation& a = n_.stations[l.a];
      const MapStation& b = n_.stations[l.b];
      if (!a.hasPosition || !b.hasPosition) continue;
      out_ << "<line class=\"k" << LinkStyleIndex(l.status) << "\" x1=\"" << Num(X(a)) << "\" y1=\""
           << Num(Y(a)) << "\" x2=\"" << Num(X(b)) << "\" y2=\"" << Num(Y(b)) << "\" data-from=\""
           << XmlText(a.call) << "\" data-to=\"" << XmlText(b.call) << "\" data-status=\""
           << XmlText(LinkStatusText(l.status)) << "\" data-baud=\"" << l.baud
           << "\" data-weight=\"" << static_cast<int>(l.weight) << "\" data-date=\""
           << XmlText(DateText(l.stand)) << "\" data-km=\""
           << (l.lengthKm ? Num(*l.lengthKm) : std::string()) << "\"/>\n";
    }
    out_ << "</g>\n";
  }

  void RouteLines() {
    const std::vector<int>& r = route_->stations;
    out_ << "<g class=\"routes\">\n";
    for (size_t k = 1; k < r.size(); ++k) {
      if (r[k - 1] < 0 || r[k] < 0) continue;
      const MapStation& a = n_.stations[r[k - 1]];
      const MapStation& b = n_.stations[r[k]];
      if (!a.hasPosition || !b.hasPosition) continue;
      out_ << "<line class=\"route\" x1=\"" << Num(X(a)) << "\" y1=\"" << Num(Y(a)) << "\" x2=\""
           << Num(X(b)) << "\" y2=\"" << Num(Y(b)) << "\" data-from=\"" << XmlText(a.call)
           << "\" data-to=\"" << XmlText(b.call) << "\"/>\n";
    }
    out_ << "</g>\n";
  }

  // A short line from a shared position to each of its stations, and a dot on the position.
  void SpreadLegs() {
    bool any = false;
    std::set<std::pair<double, double>> dots;
    for (const MapStation& s : n_.stations) {
      if (!s.hasPosition || !spread_[Index(s)].spread) continue;
      if (!any) out_ << "<g class=\"orte\">\n";
      any = true;
      out_ << "<line class=\"bein\" x1=\"" << Num(X(s)) << "\" y1=\"" << Num(Y(s)) << "\" x2=\""
           << Num(SymbolX(s)) << "\" y2=\"" << Num(SymbolY(s)) << "\" data-call=\""
           << XmlText(s.call) << "\"/>\n";
      if (dots.insert({s.lon, s.lat}).second)
        out_ << "<circle class=\"ort\" cx=\"" << Num(X(s)) << "\" cy=\"" << Num(Y(s))
             << "\" r=\"2.5\"/>\n";
    }
    if (any) out_ << "</g>\n";
  }

  void Stations() {
    out_ << "<g class=\"stations\">\n";
    for (const MapStation& s : n_.stations) {
      if (!s.hasPosition) continue;
      out_ << "<use href=\"#s" << StationStyleIndex(s.type) << "\" x=\"" << Num(SymbolX(s))
           << "\" y=\"" << Num(SymbolY(s)) << "\"";
      if (s.status == 1 || s.status == 3) out_ << " class=\"faint\"";
      out_ << " data-call=\"" << XmlText(s.call) << "\" data-type=\""
           << XmlText(std::string(TypeWord(s.type))) << "\" data-status=\""
           << XmlText(StationStatusText(s.status)) << "\" data-locator=\"" << XmlText(s.locator)
           << "\" data-qth=\"" << XmlText(s.qth) << "\"";
      if (spread_[Index(s)].spread)
        out_ << " data-cx=\"" << Num(X(s)) << "\" data-cy=\"" << Num(Y(s)) << "\"";
      out_ << "/>\n";
    }
    out_ << "</g>\n";
  }

  void RouteRings() {
    out_ << "<g class=\"routes\">\n";
    for (int i : route_->stations) {
      if (i < 0) continue;
      const MapStation& s = n_.stations[i];
      if (!s.hasPosition) continue;
      out_ << "<circle class=\"ring\" cx=\"" << Num(SymbolX(s)) << "\" cy=\"" << Num(SymbolY(s))
           << "\" r=\"10\" data-call=\"" << XmlText(s.call) << "\"/>\n";
    }
    out_ << "</g>\n";
  }

  void Labels() {
    if (o_.forPage) {  // the page places the calls itself, for its zoom
      out_ << "<g class=\"labels\">\n</g>\n";
      return;
    }
    std::vector<int> degree(n_.stations.size(), 0);
    for (const MapLink& l : n_.links) {
      ++degree[l.a];
      ++degree[l.b];
    }
    std::vector<int> order;
    std::vector<Box> markers;
    for (size_t i = 0; i < n_.stations.size(); ++i) {
      const MapStation& s = n_.stations[i];
      if (!s.hasPosition) continue;
      order.push_back(static_cast<int>(i));
      double r = kMarkerRadius + 1;
      markers.push_back({SymbolX(s) - r, SymbolY(s) - r, SymbolX(s) + r, SymbolY(s) + r});
    }
    // Busy stations first: they are the ones a reader looks for.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return degree[a] > degree[b]; });
    std::vector<LabelRequest> requests;
    for (int i : order) {
      const MapStation& s = n_.stations[i];
      requests.push_back({SymbolX(s), SymbolY(s),
                          kLabelCharWidth * static_cast<double>(s.call.size()) + 2, kLabelFont + 2,
                          kMarkerRadius + 2});
    }
    Box bounds{0, 16, width_, mapHeight_};
    std::vector<std::optional<PlacedLabel>> placed = PlaceLabels(requests, markers, bounds);
    out_ << "<g class=\"labels\">\n";
    for (size_t k = 0; k < placed.size(); ++k) {
      if (!placed[k]) continue;
      ++labelsPlaced_;
      out_ << "<text x=\"" << Num(placed[k]->textX + 1) << "\" y=\"" << Num(placed[k]->baseline)
           << "\">" << XmlText(n_.stations[order[k]].call) << "</text>\n";
    }
    out_ << "</g>\n";
  }

  void LegendLink(double x, double y, const LinkStyle& s, const std::string& cls) {
    out_ << "<line class=\"" << cls << "\" x1=\"" << Num(x) << "\" y1=\"" << Num(y - 4)
         << "\" x2=\"" << Num(x + 34) << "\" y2=\"" << Num(y - 4) << "\"/><text x=\"" << Num(x + 42)
         << "\" y=\"" << Num(y) << "\">" << s.word << "</text>\n";
  }

  void Legend(const std::vector<std::string>& caption) {
    double top = mapHeight_ + 24;
    int drawn = 0;
    for (const MapStation& s : n_.stations) drawn += s.hasPosition ? 1 : 0;
    out_ << "<g class=\"legend\">\n<text class=\"head\" x=\"20\" y=\"" << Num(top)
         << "\">Verbindungen</text>\n<g class=\"links\">\n";
    const int linkOrder[] = {0, 2, 5, 1, 3, 4};
    double y = top + 20;
    for (int i : linkOrder) {
      LegendLink(20, y, kLinkStyles[i], "k" + std::to_string(i));
      y += 16;
    }
    if (route_ != nullptr) {
      static const LinkStyle kRoute{"Route", kRouteColor, 6, ""};
      LegendLink(20, y, kRoute, "route");
    }
    out_ << "</g>\n<text class=\"head\" x=\"230\" y=\"" << Num(top)
         << "\">Stationen</text>\n<g class=\"stations\">\n";
    y = top + 20;
    for (int i = 0; i < 8; ++i) {
      // Drawn in place, not as a <use>: the page resizes the map's symbols when it zooms.
      out_ << "<g transform=\"translate(237 " << Num(y - 4) << ")\" fill=\""
           << kStationStyles[i].color << "\">" << kSymbolShapes[i] << "</g><text x=\"252\" y=\""
           << Num(y) << "\">" << XmlText(kStationStyles[i].word) << "</text>\n";
      y += 16;
    }
    out_ << "</g>\n<text x=\"230\" y=\"" << Num(y + 4) << "\">blass: geplant oder defekt</text>\n";
    ScaleBar(440, top);
    out_ << "<text x=\"440\" y=\"" << Num(top + 70) << "\">" << drawn
         << " Stationen auf der Karte, " << (n_.stations.size() - drawn)
         << " ohne Locator</text>\n";
    if (o_.weak != nullptr) {
      y = top + 98;
      out_ << "<text class=\"head\" x=\"440\" y=\"" << Num(y) << "\">Schwachstellen</text>\n"
           << "<circle class=\"kritisch\" cx=\"457\" cy=\"" << Num(y + 16) << "\" r=\"7\"/>"
           << "<text x=\"482\" y=\"" << Num(y + 20) << "\">kritische Station</text>\n"
           << "<line class=\"bruecke\" x1=\"440\" y1=\"" << Num(y + 32) << "\" x2=\"474\" y2=\""
           << Num(y + 32) << "\"/><text x=\"482\" y=\"" << Num(y + 36) << "\">Br\xC3\xBC"
           << "cke</text>\n";
    }
    if (o_.base != nullptr)
      out_ << "<text x=\"440\" y=\"" << Num(top + 162) << "\">Grundkarte: Natural Earth "
           << ScaleFor(*o_.base, p_.scale).name << "</text>\n";
    out_ << "</g>\n";
    if (n_.heard) HeardLegend(mapHeight_ + kLegendHeight);
    if (caption.empty()) return;
    out_ << "<g class=\"caption\">\n";
    double cy = mapHeight_ + kLegendHeight + HeardHeight() + kCaptionLine;
    for (const std::string& line : caption) {
      out_ << "<text x=\"20\" y=\"" << Num(cy) << "\" xml:space=\"preserve\">" << XmlText(line)
           << "</text>\n";
      cy += kCaptionLine;
    }
    out_ << "</g>\n";
  }

  void HeardLegend(double top) {
    const MapHeard& h = *n_.heard;
    out_ << "<g class=\"legend\">\n<text class=\"head\" x=\"20\" y=\"" << Num(top)
         << "\">Geh\xC3\xB6rt in den letzten " << h.days << " Tagen (hopheard)</text>\n"
         << "<g class=\"gehoert\">\n";
    struct Mark {
      const char* cls;
      std::string word;
    } marks[] = {{"bestaetigt", "best\xC3\xA4tigt: " + std::to_string(h.confirmed)},
                 {"still", "still: " + std::to_string(h.quiet)},
                 {"neu", "neu, nicht in der Linkliste: " + std::to_string(h.newLinks.size())}};
    double x = 20, y = top + 20;
    for (const Mark& m : marks) {
      out_ << "<line class=\"" << m.cls << "\" x1=\"" << Num(x) << "\" y1=\"" << Num(y - 4)
           << "\" x2=\"" << Num(x + 34) << "\" y2=\"" << Num(y - 4) << "\"/><text x=\""
           << Num(x + 42) << "\" y=\"" << Num(y) << "\">" << m.word << "</text>\n";
      x += 210;
    }
    out_ << "</g>\n";
    y += 20;
    for (const std::string& line : heardLines_) {
      out_ << "<text x=\"20\" y=\"" << Num(y) << "\" xml:space=\"preserve\">" << XmlText(line)
           << "</text>\n";
      y += kHeardLine;
    }
    out_ << "</g>\n";
  }

  void ScaleBar(double x, double top) {
    double perKm = p_.PixelsPerKm();
    double km = NiceKm(200 / perKm);
    double len = km * perKm;
    double y = top + 30;
    out_ << "<text class=\"head\" x=\"" << Num(x) << "\" y=\"" << Num(top) << "\">Ma\xC3\x9F"
         << "stab</text>\n<path d=\"M" << Num(x) << " " << Num(y) << "v8h" << Num(len) << "v-8\""
         << " fill=\"none\" stroke=\"#202020\" stroke-width=\"1.5\"/>\n<text x=\"" << Num(x)
         << "\" y=\"" << Num(y + 22) << "\">0</text><text x=\"" << Num(x + len - 10) << "\" y=\""
         << Num(y + 22) << "\">" << DegreeText(km) << " km</text>\n";
  }

  const MapNetwork& n_;
  const MapRoute* route_;
  const SvgOptions& o_;
  std::vector<Spread> spread_;
  MapProjection p_;
  double mapHeight_ = 0, width_ = 0, height_ = 0;
  int labelsPlaced_ = 0;
  std::vector<std::string> heardLines_;
  std::ostringstream out_;
};

}  // namespace

const LinkStyle& LinkStyleFor(uint8_t status) { return kLinkStyles[LinkStyleIndex(status)]; }
const StationStyle& StationStyleFor(uint8_t type) {
  return kStationStyles[StationStyleIndex(type)];
}

const char* StationSymbolShape(uint8_t type) { return kSymbolShapes[StationStyleIndex(type)]; }

double SpreadRadius(size_t stations) {
  // Symbols 14 pixels wide, 3 apart on the circle.
  return std::max(12.0, 17.0 * static_cast<double>(stations) / (2 * M_PI));
}

SvgMap RenderSvgMap(const MapNetwork& network, const MapRoute* route, const SvgOptions& options) {
  return SvgBuilder(network, route, options).Build();
}

std::string DrawnText(const std::string& cp437, bool keepLines) {
  static const ConsoleCharset utf8 = ConsoleCharset::Named("UTF-8");
  std::string text = utf8.FromCp437(cp437);
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && !(keepLines && c == '\n')) c = '?';
  return text;
}

std::string XmlText(const std::string& cp437, bool keepLines) {
  std::string text = DrawnText(cp437, keepLines);
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace hop
