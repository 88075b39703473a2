// The map's projection: equirectangular around the network's mean latitude (longitudes scaled
// by its cosine), fitted into a drawing of bounded size.
#pragma once
#include <vector>

#include "viewer/geo/locator.h"

namespace hop {

struct MapProjection {
  double lonMin = 0, lonMax = 0;  // the degrees shown, margins excluded
  double latMin = 0, latMax = 0;
  double meanLat = 0;  // mean latitude of the positions
  double kx = 1;       // cos(meanLat): pixels per degree of longitude / per degree of latitude
  double scale = 1;    // pixels per degree of latitude
  double originX = 0;  // pixel position of (lonMin, latMax)
  double originY = 0;
  double width = 0;  // the whole drawing area, margins included
  double height = 0;

  double X(double lon) const { return originX + (lon - lonMin) * kx * scale; }
  double Y(double lat) const { return originY + (latMax - lat) * scale; }
  // Pixels per kilometre, true along the mean latitude.
  double PixelsPerKm() const;
};

// Fits the positions into at most maxWidth x maxHeight pixels (margin on every side) and at
// least minWidth wide (the picture is centred). A network smaller than minSpan degrees, or a
// single station, is shown with minSpan degrees around its centre. No positions: a span of
// minSpan around 0, 0.
MapProjection FitProjection(const std::vector<Position>& points, double maxWidth, double maxHeight,
                            double margin, double minWidth, double minSpan = 0.5);

}  // namespace hop
