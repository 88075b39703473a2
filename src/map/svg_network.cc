// The network on the SVG map: the weak points' and heard marks under the connections, the
// connections by state, the route, the stations by type (those sharing a position spread with a
// leg to it), the rings of the route's stations, and the calls where they find room.
#include <algorithm>
#include <optional>
#include <set>

#include "common/codes.h"
#include "map/heard_marks.h"
#include "map/label_placement.h"
#include "map/svg_builder.h"

namespace hop {

// The bridge flags run parallel to n_.links, so the loop goes by index and o_.weak must come from
// this same network. It must also be set, since it is dereferenced without a test. The line joins
// the true positions, X and Y, not the symbols a spread may have moved away.
void SvgBuilder::WeakLinks() {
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

void SvgBuilder::WeakStations() {
  out_ << "<g class=\"schwach\">\n";
  for (const MapStation& s : n_.stations) {
    // Index(s) finds the station's place in the flags. The circle sits on the symbol, so it
    // follows a spread station, and its radius of 11 keeps it just outside the ring of 10 that
    // RouteRings draws on the same centre.
    if (!s.hasPosition || !o_.weak->critical[Index(s)]) continue;
    out_ << "<circle class=\"kritisch\" cx=\"" << Num(SymbolX(s)) << "\" cy=\"" << Num(SymbolY(s))
         << "\" r=\"11\" data-call=\"" << XmlText(s.call) << "\"/>\n";
  }
  out_ << "</g>\n";
}

// The heard states are parallel to the links, one per index. Only confirmed and quiet connections
// get a band.
void SvgBuilder::HeardBands() {
  out_ << "<g class=\"gehoert\">\n";
  for (size_t i = 0; i < n_.links.size(); ++i) {
    const MapLink& l = n_.links[i];
    const MapStation& a = n_.stations[l.a];
    const MapStation& b = n_.stations[l.b];
    HeardState heard = n_.heard->state[i];
    if (!a.hasPosition || !b.hasPosition) continue;
    if (heard != HeardState::kConfirmed && heard != HeardState::kQuiet) continue;
    // The choice has two outcomes and takes whatever is not confirmed for quiet. That holds
    // because of the test above; a further state let through there would need its own class here.
    out_ << "<line class=\"" << (heard == HeardState::kConfirmed ? "bestaetigt" : "still")
         << "\" x1=\"" << Num(X(a)) << "\" y1=\"" << Num(Y(a)) << "\" x2=\"" << Num(X(b))
         << "\" y2=\"" << Num(Y(b)) << "\" data-from=\"" << XmlText(a.call) << "\" data-to=\""
         << XmlText(b.call) << "\" data-heard=\"" << XmlText(HeardStateText(heard)) << "\"/>\n";
  }
  out_ << "</g>\n";
}

// These connections come from the heard data's own list, not from n_.links, though their ends
// index the same stations. Drawn is the only filter before the positions are used.
void SvgBuilder::NewHeardLinks() {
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

void SvgBuilder::Links() {
  out_ << "<g class=\"links\">\n";
  for (const MapLink& l : n_.links) {
    const MapStation& a = n_.stations[l.a];
    const MapStation& b = n_.stations[l.b];
    if (!a.hasPosition || !b.hasPosition) continue;
    // The class carries the state's style, and the data attributes carry the plain values. A
    // connection without a length gets an empty data-km, which keeps "unknown" apart from a length
    // of 0.
    out_ << "<line class=\"k" << LinkStyleIndex(l.status) << "\" x1=\"" << Num(X(a)) << "\" y1=\""
         << Num(Y(a)) << "\" x2=\"" << Num(X(b)) << "\" y2=\"" << Num(Y(b)) << "\" data-from=\""
         << XmlText(a.call) << "\" data-to=\"" << XmlText(b.call) << "\" data-status=\""
         << XmlText(LinkStatusText(l.status)) << "\" data-baud=\"" << l.baud << "\" data-weight=\""
         << static_cast<int>(l.weight) << "\" data-date=\"" << XmlText(DateText(l.stand))
         << "\" data-km=\"" << (l.lengthKm ? Num(*l.lengthKm) : std::string()) << "\"/>\n";
  }
  out_ << "</g>\n";
}

// Draws one line per neighbouring pair of the route. A negative entry stands for no station and
// breaks the line on both its sides: with 4, -1, 7, 9 only the leg from 7 to 9 is drawn. Starting
// at 1 lets a route of no or one station give an empty group.
void SvgBuilder::RouteLines() {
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

// Ties each moved symbol to its true position by a leg. The group is opened at the first spread
// station and closed only if opened, so a map without any gets no element here.
void SvgBuilder::SpreadLegs() {
  bool any = false;
  std::set<std::pair<double, double>> dots;
  for (const MapStation& s : n_.stations) {
    if (!s.hasPosition || !spread_[Index(s)].spread) continue;
    if (!any) out_ << "<g class=\"orte\">\n";
    any = true;
    out_ << "<line class=\"bein\" x1=\"" << Num(X(s)) << "\" y1=\"" << Num(Y(s)) << "\" x2=\""
         << Num(SymbolX(s)) << "\" y2=\"" << Num(SymbolY(s)) << "\" data-call=\"" << XmlText(s.call)
         << "\"/>\n";
    // The insert succeeds only for the first station at a position, so three stations sharing one
    // give three legs but a single dot. The key is the exact longitude and latitude, not the
    // rounded drawing coordinates.
    if (dots.insert({s.lon, s.lat}).second)
      out_ << "<circle class=\"ort\" cx=\"" << Num(X(s)) << "\" cy=\"" << Num(Y(s))
           << "\" r=\"2.5\"/>\n";
  }
  if (any) out_ << "</g>\n";
}

void SvgBuilder::Stations() {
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
    // For a spread station x and y hold the moved symbol, so the true position goes along
    // separately.
    if (spread_[Index(s)].spread)
      out_ << " data-cx=\"" << Num(X(s)) << "\" data-cy=\"" << Num(Y(s)) << "\"";
    out_ << "/>\n";
  }
  out_ << "</g>\n";
}

// Rings are centred on the symbols, while RouteLines joins the true positions. A station that the
// route names twice is ringed twice.
void SvgBuilder::RouteRings() {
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

void SvgBuilder::Labels() {
  if (o_.forPage) {  // the page places the calls itself, for its zoom
    out_ << "<g class=\"labels\">\n</g>\n";
    return;
  }
  // Each connection counts at both ends, even if its other end has no position and it is not
  // drawn.
  std::vector<int> degree(n_.stations.size(), 0);
  for (const MapLink& l : n_.links) {
    ++degree[l.a];
    ++degree[l.b];
  }
  // order holds the indices of the stations with a position and is sorted below. markers stays in
  // station order, as it is only the set of areas the symbols occupy.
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
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return degree[a] > degree[b]; });
  // Requests are built in the sorted order, so entry k of the result belongs to station order[k].
  // The width counts the call's bytes, one per character in code page 437, plus 2 for a margin;
  // five characters ask for 5 * kLabelCharWidth + 2.
  std::vector<LabelRequest> requests;
  for (int i : order) {
    const MapStation& s = n_.stations[i];
    requests.push_back({SymbolX(s), SymbolY(s),
                        kLabelCharWidth * static_cast<double>(s.call.size()) + 2, kLabelFont + 2,
                        kMarkerRadius + 2});
  }
  // Left, top, right, bottom, as for the markers: the area for calls begins at y = 16, not at the
  // upper edge.
  Box bounds{0, 16, width_, mapHeight_};
  std::vector<std::optional<PlacedLabel>> placed = PlaceLabels(requests, markers, bounds);
  out_ << "<g class=\"labels\">\n";
  for (size_t k = 0; k < placed.size(); ++k) {
    // An empty entry is a call that found no room; it is neither written nor counted.
    if (!placed[k]) continue;
    ++labelsPlaced_;
    // The shift by 1 is half of the 2 added to the width, so the margin is the same on both sides.
    out_ << "<text x=\"" << Num(placed[k]->textX + 1) << "\" y=\"" << Num(placed[k]->baseline)
         << "\">" << XmlText(n_.stations[order[k]].call) << "</text>\n";
  }
  out_ << "</g>\n";
}
}  // namespace hop
