/*
 * Gives each station of the network a drawing offset, zero unless another station has exactly the
 * same longitude and latitude.
 */
#include "map/station_spread.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace hop {

// Up to four stations get the minimum of 12; five get 17 * 5 / (2 pi), about 13.5.
double SpreadRadius(size_t stations) {
  // Symbols 14 pixels wide, 3 apart on the circle.
  return std::max(12.0, 17.0 * static_cast<double>(stations) / (2 * M_PI));
}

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
      // k = 0 stands straight above the position, since y grows downwards; the others follow
      // clockwise.
      double a =
          -M_PI / 2 + 2 * M_PI * static_cast<double>(k) / static_cast<double>(members.size());
      out[members[k]] = {r * std::cos(a), r * std::sin(a), true};
    }
  }
  return out;
}

}  // namespace hop
