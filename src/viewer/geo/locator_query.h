// ShowLocator: a locator's position and, with OWNQTH, distance and direction from it.
#pragma once
#include "viewer/core/viewer.h"

namespace hop {

// Always answers (on the console the program then ends).
void ShowLocator(Viewer& v);

}  // namespace hop
