// ShowStationInfo: everything known about the call in QueryText.
#pragma once
#include <string>

#include "viewer/core/viewer.h"

namespace hop {

// True when the report was printed (on the console the program then ends); false, with no
// output, when the call is not in the station list.
bool ShowStationInfo(Viewer& v);

// The report of station number `station` from its line of the station list, found already (the
// first line whose first 9 characters equal QueryText): what ShowStationInfo prints once it has
// found the line. For callers that read the list once for many reports.
void ShowStationInfoFromLine(Viewer& v, int station, const std::string& line);

}  // namespace hop
