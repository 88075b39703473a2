// The viewer's start and command line: banner, dispatch by the number of parameters and
// RunSingleQuery with its readings in order.
#pragma once
#include <string>
#include <vector>

#include "common/console.h"
#include "viewer/core/viewer.h"

namespace hop {

std::string ViewerBanner();

// Exit status of a run whose fast-load file was refused (missing, outdated, too large, damaged):
// the question was not answered, so the run must not end with the status of success.
inline constexpr int kFastFileRefusedStatus = 4;
// Exit status of `hopwatch --resident` when no host took the registration.
inline constexpr int kNotRegisteredStatus = 3;

// Where the scan of the number syntax ended, and whether it failed there.
struct NumberScan {
  size_t end = 0;   // index of the character where the scan ended or failed
  bool ok = false;  // false when it failed
};
NumberScan ScanViewerNumber(std::string_view text);

void RunSingleQuery(Viewer& v);

struct ViewerArgs {
  std::vector<std::string> raw;   // as given
  std::vector<std::string> text;  // in code page 437
  bool residentOnly = false;      // --resident: go resident or end with kNotRegisteredStatus
};

// The whole command-line run; returns the exit status. `ownQth` is OWNQTH in code page 437.
int ViewerMain(const ViewerArgs& args, const DataDirPlaces& places,
               const std::optional<std::string>& ownQth, MemoryBudget& budget, OutputSink& console);

}  // namespace hop
