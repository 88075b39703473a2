// ComputeRoute: the route report or the no-route report, and the connect script.
#pragma once
#include <string>

#include "viewer/core/viewer.h"

namespace hop {

void ComputeRoute(Viewer& v);
// Station's call from the index, cut before its first blank.
std::string StationCall(const Viewer& v, int n);

}  // namespace hop
