// The SVG map as one object, SvgBuilder, for the files that draw it: the picture's frame with
// its styles, base map and graticule (svg_map.cc), the network on it (svg_network.cc), and the
// legend, caption and scale bar below it (svg_legend.cc). Nothing else includes it.
#pragma once
#include <sstream>
#include <string>
#include <vector>

#include "map/station_spread.h"
#include "map/svg_map.h"

namespace hop {

// One drawing: Build() sizes the picture and writes its layers in order into out_.
class SvgBuilder {
 public:
  SvgBuilder(const MapNetwork& n, const MapRoute* r, const SvgOptions& o)
      : n_(n), route_(r), o_(o), spread_(SpreadStations(n)) {}

  SvgMap Build();

 private:
  static constexpr double kMaxMapWidth = 1400;
  static constexpr double kMaxMapHeight = 1000;
  static constexpr double kMargin = 40;
  static constexpr double kMinWidth = 820;
  static constexpr double kLabelFont = 11;
  static constexpr double kLabelCharWidth = 6.6;  // 0.6 em of a monospace font
  static constexpr double kMarkerRadius = 6;
  static constexpr double kCaptionLine = 15;
  static constexpr double kLegendHeight = 195;
  static constexpr double kCaptionCharWidth = 7.2;  // 0.6 em of the caption's 12 pixels
  static constexpr double kLegendCharWidth = 6;     // 0.6 em of the legend's 10 pixels
  static constexpr double kHeardLine = 14;

  int Index(const MapStation& s) const { return static_cast<int>(&s - n_.stations.data()); }
  // The position, and the symbol's place (beside it when the position is shared).
  double X(const MapStation& s) const { return p_.X(s.lon); }
  double Y(const MapStation& s) const { return p_.Y(s.lat); }
  double SymbolX(const MapStation& s) const { return X(s) + spread_[Index(s)].dx; }
  double SymbolY(const MapStation& s) const { return Y(s) + spread_[Index(s)].dy; }

  // The frame (svg_map.cc).
  void Head();
  // Land and borders, cut a little outside the drawn area (so that the cut edges are not seen)
  // and clipped to it exactly; the page's reach a drawing's size beyond every side.
  void BaseLayer();
  // Whole degrees (or their parts) across the drawing; on the page across the base map's reach.
  void Graticule();

  // The network (svg_network.cc).
  void WeakLinks();
  void WeakStations();
  // Bands under the listed connections: confirmed ones green, quiet ones dotted red.
  void HeardBands();
  // Heard links that the link list lacks, dashed, where both ends have a position.
  void NewHeardLinks();
  void Links();
  void RouteLines();
  // A short line from a shared position to each of its stations, and a dot on the position.
  void SpreadLegs();
  void Stations();
  void RouteRings();
  void Labels();

  // Below the map (svg_legend.cc).
  double Footer(size_t captionLines) const;
  // The band below the legend that --heard adds: its head, the three marks, and the heard
  // nodes and links that are not on the map.
  double HeardHeight() const;
  // "Nicht auf der Karte: ..." wrapped to the picture's width.
  std::vector<std::string> HeardLines(double width) const;
  static std::vector<std::string> CaptionLines(const std::string& text);
  static std::vector<std::string> Wrapped(const std::vector<std::string>& lines, double width);
  void LegendLink(double x, double y, const LinkStyle& s, const std::string& cls);
  void Legend(const std::vector<std::string>& caption);
  void HeardLegend(double top);
  void ScaleBar(double x, double top);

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

}  // namespace hop
