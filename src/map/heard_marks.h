// hopmap --heard: the comparison of the heard database with the lists, put on the map's
// network: every connection shown confirmed, quiet or not to be judged, and the heard links and
// nodes that the lists lack, as far as the map's choice of stations shows them.
#pragma once
#include <string>

#include "heard/heard_compare.h"
#include "map/collect_network.h"
#include "map/network_model.h"

namespace hop {

// A new link is kept when each end is a station shown, or a heard node the station list lacks
// whose call the prefix admits (with a region, such a node lies in none: it has no position).
void MarkHeard(MapNetwork& network, const HeardComparison& heard, const StationFilter& filter);

// "bestätigt", "still", "nicht beurteilbar" (code page 437); empty for kNotAsked.
std::string HeardStateText(HeardState state);
// The same as a key of the GeoJSON: "confirmed", "quiet", "unjudged".
const char* HeardStateKey(HeardState state);

}  // namespace hop
