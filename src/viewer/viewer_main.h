// The top of hopwatch: the start sequence and the dispatch by the number of parameters, the one
// place that reaches every part of the viewer (command line, route query, resident mode).
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/data_dir.h"
#include "common/memory_budget.h"

namespace hop {

// Exit status of a run whose fast-load file was refused (missing, outdated, too large, damaged):
// the question was not answered, so the run must not end with the status of success.
inline constexpr int kFastFileRefusedStatus = 4;
// Exit status of `hopwatch --resident` when no host took the registration.
inline constexpr int kNotRegisteredStatus = 3;

struct ViewerArgs {
  std::vector<std::string> raw;   // as given
  std::vector<std::string> text;  // in code page 437
  bool residentOnly = false;      // --resident: go resident or end with kNotRegisteredStatus
};

// The whole command-line run; returns the exit status. `ownQth` is OWNQTH in code page 437.
int ViewerMain(const ViewerArgs& args, const DataDirPlaces& places,
               const std::optional<std::string>& ownQth, MemoryBudget& budget, OutputSink& console);

}  // namespace hop
