// ShowStatistics and ShowHelp (usage text on the console, menu help texts in remote mode).
#pragma once
#include "viewer/core/viewer.h"

namespace hop {

void ShowStatistics(Viewer& v);
void ShowHelp(Viewer& v, int menu);

}  // namespace hop
