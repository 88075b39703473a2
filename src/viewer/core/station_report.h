// ShowStationInfo: everything known about the call in QueryText.
#pragma once
#include "viewer/core/viewer.h"

namespace hop {

// True when the report was printed (on the console the program then ends); false, with no
// output, when the call is not in the station list.
bool ShowStationInfo(Viewer& v);

}  // namespace hop
