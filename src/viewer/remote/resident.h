// Going resident: registration with the host terminal program when the viewer is started
// without parameters.
#pragma once
#include <string>

#include "viewer/core/viewer.h"

namespace hop {

struct ResidentOptions {
  std::string logFile;  // --log FILE: the log of the process that stays; empty for none
};

// True when a host accepted the registration and the viewer now serves it (the started process
// then ends with status 0, printing nothing on standard output). False: run as a command-line
// program. A log file that cannot be opened ends the run with its "Runtime error".
bool TryGoResident(Viewer& v, const ResidentOptions& options = {});

}  // namespace hop
