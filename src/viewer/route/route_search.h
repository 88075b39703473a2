// FindRoute: the route of smallest total weight through relaying stations, around the
// excluded stations and links.
#pragma once
#include "viewer/core/viewer.h"

namespace hop {

// Places of LinkTable that hold loaded records (at most LinkCount), whatever the counts claim.
int UsableLinkCount(const FastFileTables& fast);
// Sets v.result (RouteLength 999 when there is no route).
void FindRoute(Viewer& v, int start, int destination);

}  // namespace hop
