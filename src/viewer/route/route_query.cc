// Placeholder until the route query exists: two or more parameters print the usage text.
#include "viewer/route/route_query.h"

#include "viewer/core/statistics_help.h"

namespace hop {

void RunRouteQuery(Viewer& v) { ShowHelp(v, 0); }

}  // namespace hop
