// ShowLinkList: the lines of a station's link table.
#pragma once
#include "viewer/core/viewer.h"

namespace hop {

void ShowLinkList(Viewer& v, int n);

}  // namespace hop
