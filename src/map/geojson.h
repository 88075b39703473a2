// The network as GeoJSON (RFC 7946, UTF-8): a Point per station with a locator, a LineString
// per connection between two such stations; the others are listed in the collection's
// properties. The weak points: "critical" and "component" on every station, "bridge" on every
// connection, and the parts in the collection's "components".
#pragma once
#include <string>

#include "map/network_model.h"
#include "map/weak_points.h"

namespace hop {

std::string NetworkToGeoJson(const MapNetwork& network, const WeakPoints& weak);
std::string NetworkToGeoJson(const MapNetwork& network);  // finds the weak points itself

}  // namespace hop
