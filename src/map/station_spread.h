// Where the symbols of stations that share one position go: on a circle around it.
#pragma once
#include <cstddef>
#include <vector>

#include "map/network_model.h"

namespace hop {

// Radius of the circle on which stations sharing one position are drawn, in pixels.
double SpreadRadius(size_t stations);

// Stations sharing one position, drawn on a circle around it.
struct Spread {
  double dx = 0, dy = 0;  // offset of the symbol from the position
  bool spread = false;
};

// Of every station of the network, in its order.
std::vector<Spread> SpreadStations(const MapNetwork& n);

}  // namespace hop
