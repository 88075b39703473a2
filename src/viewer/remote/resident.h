// Going resident: registration with the host terminal program when the viewer is started
// without parameters.
#pragma once
#include "viewer/core/viewer.h"

namespace hop {

// True when a host accepted the registration and the viewer now serves it (the started process
// then ends with status 0, printing nothing). False: run as a command-line program.
bool TryGoResident(Viewer& v);

}  // namespace hop
