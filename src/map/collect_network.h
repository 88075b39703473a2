// Fills the map's records from a loaded viewer: every station of the index (entries of one call
// merged) with its free texts and report, every connection once with its length, and a route.
#pragma once
#include <string>
#include <vector>

#include "map/map_options.h"
#include "map/network_model.h"
#include "viewer/core/viewer.h"

namespace hop {

// Which stations the map shows: all, or those in a region (a station without a position is in
// none) and those whose call begins with a prefix. A connection is shown when both ends are.
struct StationFilter {
  std::optional<MapRegion> region;
  std::optional<std::string> prefix;  // upper case
  bool Shows(const MapStation& s) const;
};

// Expects a successful LoadFastFile. Reads the station list once for the free texts and runs
// the station report for every call shown, captured in place of the console.
MapNetwork CollectNetwork(Viewer& v, const StationFilter& filter = {});

// The words after START and DEST that hopwatch's command line would take as not-via items: a
// last word "C" is none, and when the word before the last is a single character the last
// three words are dropped (a link typed with blanks around its slash).
std::vector<std::string> NotViaWords(const std::string& start, const std::string& destination,
                                     const std::vector<std::string>& words);

// The route from START to DEST around the not-via items of the words (as hopwatch takes them)
// and of the not-via file: the route report as ComputeRoute prints it, and the stations of a
// route found, -1 for a station the map does not show. No connect script is written.
MapRoute CollectRoute(Viewer& v, const MapNetwork& network, const std::string& start,
                      const std::string& destination, const std::vector<std::string>& items);

}  // namespace hop
