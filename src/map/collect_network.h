// Fills the map's records from a loaded viewer: every station of the index (entries of one call
// merged) with its free texts and report, every connection once with its length, and a route.
#pragma once
#include <string>
#include <vector>

#include "map/network_model.h"
#include "viewer/core/viewer.h"

namespace hop {

// Expects a successful LoadFastFile. Reads the station list once for the free texts and runs
// the station report for every call, captured in place of the console.
MapNetwork CollectNetwork(Viewer& v);

// The words after START and DEST that hopwatch's command line would take as not-via items: a
// last word "C" is none, and when the word before the last is a single character the last
// three words are dropped (a link typed with blanks around its slash).
std::vector<std::string> NotViaWords(const std::string& start, const std::string& destination,
                                     const std::vector<std::string>& words);

// The route from START to DEST around the not-via items of the words (as hopwatch takes them)
// and of the not-via file: the route report as ComputeRoute prints it, and the stations of a
// route found. No connect script is written.
MapRoute CollectRoute(Viewer& v, const MapNetwork& network, const std::string& start,
                      const std::string& destination, const std::vector<std::string>& items);

}  // namespace hop
