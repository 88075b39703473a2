// RunRouteQuery: the command-line route with not-via items, "C" and the prefix run.
#pragma once
#include "viewer/core/viewer.h"

namespace hop {

void RunRouteQuery(Viewer& v);

}  // namespace hop
