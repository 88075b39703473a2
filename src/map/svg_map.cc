#include "map/svg_map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "common/codes.h"
#include "common/console.h"
#include "map/label_placement.h"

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

class SvgBuilder {
 public:
  SvgBuilder(const MapNetwork& n, const MapRoute* r) : n_(n), route_(r) {}

  SvgMap Build() {
    std::vector<Position> points;
    for (const MapStation& s : n_.stations)
      if (s.hasPosition) points.push_back({s.lon, s.lat});
    p_ = FitProjection(points, kMaxMapWidth, kMaxMapHeight, kMargin, kMinWidth);
    mapHeight_ = p_.height;
    std::vector<std::string> caption;
    if (route_ != nullptr) caption = CaptionLines(route_->report);
    double footer = kLegendHeight + (caption.empty() ? 0 : 10 + kCaptionLine * caption.size());
    width_ = p_.width;
    height_ = mapHeight_ + footer;

    Head();
    Graticule();
    Links();
    if (route_ != nullptr) RouteLines();
    Stations();
    if (route_ != nullptr) RouteRings();
    Labels();
    Footer(caption);
    out_ << "</svg>\n";
    return SvgMap{out_.str(), p_, width_, height_, labelsPlaced_};
  }

 private:
  static std::vector<std::string> CaptionLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) lines.push_back(line);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    while (!lines.empty() && lines.front().empty()) lines.erase(lines.begin());
    return lines;
  }

  double X(const MapStation& s) const { return p_.X(s.lon); }
  double Y(const MapStation& s) const { return p_.Y(s.lat); }

  void Head() {
    out_ << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << Num(width_) << "\" height=\""
         << Num(height_) << "\" viewBox=\"0 0 " << Num(width_) << " " << Num(height_)
         << "\" font-family=\"DejaVu Sans Mono, Liberation Mono, monospace\"";
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  " data-lon-min=\"%.9g\" data-lat-max=\"%.9g\" data-kx=\"%.9g\" "
                  "data-scale=\"%.9g\" data-origin-x=\"%.9g\" data-origin-y=\"%.9g\" "
                  "data-map-height=\"%.9g\"",
                  p_.lonMin, p_.latMax, p_.kx, p_.scale, p_.originX, p_.originY, mapHeight_);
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
         << ".ring{stroke:" << kRouteColor << ";stroke-width:2.5;fill:none}\n"
         << ".labels{font-size:" << Num(kLabelFont) << "px}\n.labels text{fill:#202020}\n"
         << ".grid line{stroke:#d8d8d0;stroke-width:1}\n"
         << ".grid text,.legend text{font-size:10px;fill:#606060}\n"
         << ".legend .head{font-size:12px;fill:#202020;font-weight:bold}\n"
         << ".caption text{font-size:12px;fill:#202020;white-space:pre}\n"
         << "</style>\n<defs>\n";
    for (int i = 0; i < 8; ++i)
      out_ << "<g id=\"s" << i << "\" fill=\"" << kStationStyles[i].color << "\">"
           << kSymbolShapes[i] << "</g>\n";
    out_ << "</defs>\n<rect width=\"" << Num(width_) << "\" height=\"" << Num(height_)
         << "\" fill=\"#ffffff\"/>\n<rect width=\"" << Num(width_) << "\" height=\""
         << Num(mapHeight_) << "\" fill=\"#f7f7f0\"/>\n";
  }

  void Graticule() {
    double lonLeft = p_.lonMin + (0 - p_.originX) / (p_.kx * p_.scale);
    double lonRight = p_.lonMin + (width_ - p_.originX) / (p_.kx * p_.scale);
    double latTop = p_.latMax + p_.originY / p_.scale;
    double latBottom = p_.latMax - (mapHeight_ - p_.originY) / p_.scale;
    double step = GraticuleStep(std::max(lonRight - lonLeft, latTop - latBottom));
    out_ << "<g class=\"grid\">\n";
    for (double lon = std::ceil(lonLeft / step) * step; lon <= lonRight; lon += step) {
      double x = p_.X(lon);
      out_ << "<line x1=\"" << Num(x) << "\" y1=\"0\" x2=\"" << Num(x) << "\" y2=\""
           << Num(mapHeight_) << "\"/><text x=\"" << Num(x + 3) << "\" y=\"12\">" << DegreeText(lon)
           << "\xC2\xB0" << (lon < 0 ? " W" : " O") << "</text>\n";
    }
    for (double lat = std::ceil(latBottom / step) * step; lat <= latTop; lat += step) {
      double y = p_.Y(lat);
      out_ << "<line x1=\"0\" y1=\"" << Num(y) << "\" x2=\"" << Num(width_) << "\" y2=\"" << Num(y)
           << "\"/><text x=\"3\" y=\"" << Num(y - 3) << "\">" << DegreeText(lat) << "\xC2\xB0"
           << (lat < 0 ? " S" : " N") << "</text>\n";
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
      const MapStation& a = n_.stations[r[k - 1]];
      const MapStation& b = n_.stations[r[k]];
      if (!a.hasPosition || !b.hasPosition) continue;
      out_ << "<line class=\"route\" x1=\"" << Num(X(a)) << "\" y1=\"" << Num(Y(a)) << "\" x2=\""
           << Num(X(b)) << "\" y2=\"" << Num(Y(b)) << "\" data-from=\"" << XmlText(a.call)
           << "\" data-to=\"" << XmlText(b.call) << "\"/>\n";
    }
    out_ << "</g>\n";
  }

  void Stations() {
    out_ << "<g class=\"stations\">\n";
    for (const MapStation& s : n_.stations) {
      if (!s.hasPosition) continue;
      out_ << "<use href=\"#s" << StationStyleIndex(s.type) << "\" x=\"" << Num(X(s)) << "\" y=\""
           << Num(Y(s)) << "\"";
      if (s.status == 1 || s.status == 3) out_ << " class=\"faint\"";
      out_ << " data-call=\"" << XmlText(s.call) << "\" data-type=\""
           << XmlText(std::string(TypeWord(s.type))) << "\" data-status=\""
           << XmlText(StationStatusText(s.status)) << "\" data-locator=\"" << XmlText(s.locator)
           << "\" data-qth=\"" << XmlText(s.qth) << "\"/>\n";
    }
    out_ << "</g>\n";
  }

  void RouteRings() {
    out_ << "<g class=\"routes\">\n";
    for (int i : route_->stations) {
      const MapStation& s = n_.stations[i];
      if (!s.hasPosition) continue;
      out_ << "<circle class=\"ring\" cx=\"" << Num(X(s)) << "\" cy=\"" << Num(Y(s))
           << "\" r=\"10\" data-call=\"" << XmlText(s.call) << "\"/>\n";
    }
    out_ << "</g>\n";
  }

  void Labels() {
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
      markers.push_back({X(s) - r, Y(s) - r, X(s) + r, Y(s) + r});
    }
    // Busy stations first: they are the ones a reader looks for.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return degree[a] > degree[b]; });
    std::vector<LabelRequest> requests;
    for (int i : order) {
      const MapStation& s = n_.stations[i];
      requests.push_back({X(s), Y(s), kLabelCharWidth * static_cast<double>(s.call.size()) + 2,
                          kLabelFont + 2, kMarkerRadius + 2});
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

  void Footer(const std::vector<std::string>& caption) {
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
         << " ohne Locator</text>\n</g>\n";
    if (caption.empty()) return;
    out_ << "<g class=\"caption\">\n";
    double cy = mapHeight_ + kLegendHeight + kCaptionLine;
    for (const std::string& line : caption) {
      out_ << "<text x=\"20\" y=\"" << Num(cy) << "\" xml:space=\"preserve\">" << XmlText(line)
           << "</text>\n";
      cy += kCaptionLine;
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
  MapProjection p_;
  double mapHeight_ = 0, width_ = 0, height_ = 0;
  int labelsPlaced_ = 0;
  std::ostringstream out_;
};

}  // namespace

const LinkStyle& LinkStyleFor(uint8_t status) { return kLinkStyles[LinkStyleIndex(status)]; }
const StationStyle& StationStyleFor(uint8_t type) {
  return kStationStyles[StationStyleIndex(type)];
}

SvgMap RenderSvgMap(const MapNetwork& network, const MapRoute* route) {
  return SvgBuilder(network, route).Build();
}

std::string XmlText(const std::string& cp437, bool keepLines) {
  static const ConsoleCharset utf8 = ConsoleCharset::Named("UTF-8");
  std::string text = utf8.FromCp437(cp437);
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
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && !(keepLines && c == '\n'))
          out += '?';
        else
          out += c;
    }
  }
  return out;
}

}  // namespace hop
