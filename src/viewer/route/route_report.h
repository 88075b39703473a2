// ComputeRoute: the route report or the no-route report, and the connect script.
#pragma once
#include <string>

#include "viewer/core/viewer.h"

namespace hop {

// Searches when both ends are known and prints the route report, the no-route report or the
// not-found notice; writes the connect script when the command line ends in "C" (local mode).
void ComputeRoute(Viewer& v);
// Puts the symbol of the first link record from a to b and multiplies `quality` by
// (255 - Weight) / 255; nothing when a is no station with links or no record leads to b.
void ShowRouteLink(Viewer& v, int a, int b, double& quality);
// Station's call from the index, cut before its first blank.
std::string StationCall(const Viewer& v, int n);

}  // namespace hop
