// The network as GeoJSON (RFC 7946, UTF-8): a Point per station with a locator, a LineString
// per connection between two such stations; the others are listed in the collection's
// properties.
#pragma once
#include <string>

#include "map/network_model.h"

namespace hop {

std::string NetworkToGeoJson(const MapNetwork& network);

}  // namespace hop
