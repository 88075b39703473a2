/*
 * Computes the scale and origin that MapProjection's X and Y use to turn degrees into pixels.
 * FitProjection takes the bounding box and mean latitude of the points, widens a box that is too
 * small, and lets the tighter of width and height set one scale for both axes. The cosine factor
 * must be known before the widening, which measures longitudes as they appear on screen.
 */
#include "map/projection.h"

#include <algorithm>
#include <cmath>

namespace hop {

namespace {
constexpr double kKmPerDegree = 6370.0 * M_PI / 180.0;  // the viewer's earth radius
// The cosine goes to 0 at the poles and the widening divides by it; the floor takes over beyond
// about 87 degrees.
constexpr double kMinKx = 0.05;                         // near the poles
}  // namespace

double MapProjection::PixelsPerKm() const { return scale / kKmPerDegree; }

MapProjection FitProjection(const std::vector<Position>& points, double maxWidth, double maxHeight,
                            double margin, double minWidth, double minSpan) {
  MapProjection p;
  double sumLat = 0;
  if (points.empty()) {
    p.lonMin = p.lonMax = p.latMin = p.latMax = 0;
  } else {
    p.lonMin = p.lonMax = points[0].lon;
    p.latMin = p.latMax = points[0].lat;
    for (const Position& q : points) {
      p.lonMin = std::min(p.lonMin, q.lon);
      p.lonMax = std::max(p.lonMax, q.lon);
      p.latMin = std::min(p.latMin, q.lat);
      p.latMax = std::max(p.latMax, q.lat);
      sumLat += q.lat;
    }
    // Averages over the stations, not over the box edges, so a dense cluster pulls the mean
    // towards itself.
    p.meanLat = sumLat / static_cast<double>(points.size());
  }
  p.kx = std::max(kMinKx, std::cos(p.meanLat * M_PI / 180.0));
  // A span below minSpan (in screen terms) widens around the centre.
  double lonSpan = p.lonMax - p.lonMin;
  double latSpan = p.latMax - p.latMin;
  // Both spans must be small; a long, narrow network keeps its box.
  if (lonSpan * p.kx < minSpan && latSpan < minSpan) {
    double lonCentre = (p.lonMin + p.lonMax) / 2;
    double latCentre = (p.latMin + p.latMax) / 2;
    lonSpan = minSpan / p.kx;
    latSpan = minSpan;
    p.lonMin = lonCentre - lonSpan / 2;
    p.lonMax = lonCentre + lonSpan / 2;
    p.latMin = latCentre - latSpan / 2;
    p.latMax = latCentre + latSpan / 2;
  }
  double innerW = maxWidth - 2 * margin;
  double innerH = maxHeight - 2 * margin;
  // A zero span sets no limit. With a positive minSpan the other span is then above zero, so the
  // scale stays finite.
  double byWidth = lonSpan > 0 ? innerW / (lonSpan * p.kx) : INFINITY;
  double byHeight = latSpan > 0 ? innerH / latSpan : INFINITY;
  p.scale = std::min(byWidth, byHeight);
  double drawnW = lonSpan * p.kx * p.scale;
  double drawnH = latSpan * p.scale;
  // A picture 585 pixels wide with margins of 40 needs 665; a minWidth of 820 wins and originX
  // becomes about 117.5.
  p.width = std::max(minWidth, drawnW + 2 * margin);
  p.height = drawnH + 2 * margin;
  p.originX = (p.width - drawnW) / 2;
  p.originY = margin;
  return p;
}

}  // namespace hop
