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
// Exit status of a command line whose options are not understood.
inline constexpr int kBadOptionsStatus = 5;

struct ViewerArgs {
  std::vector<std::string> raw;   // as given
  std::vector<std::string> text;  // in code page 437
  bool residentOnly = false;      // --resident: go resident or end with kNotRegisteredStatus
  std::string logFile;            // --log FILE: the resident viewer's log (as given)
};

// The command line. A first argument "--resident" or "--log" makes the whole line options:
// --resident and --log FILE, in either order, each at most once, and nothing else (no call or
// prefix begins with "--", so that no option is ever taken for a call or a route; nor is a FILE
// that begins with "--" taken, which is a forgotten name). With only
// --log the start is that without parameters. nullopt, with the reason in `problem` (German,
// code page 437), when the options are not understood.
std::optional<ViewerArgs> ParseViewerArgs(const std::vector<std::string>& raw,
                                          const std::vector<std::string>& text,
                                          std::string& problem);

// The whole command-line run; returns the exit status. `ownQth` is OWNQTH in code page 437.
// `errors` (standard error; none when null) gets what the sysop needs beyond the user's German
// message: why exactly a fast-load file was refused.
int ViewerMain(const ViewerArgs& args, const DataDirPlaces& places,
               const std::optional<std::string>& ownQth, MemoryBudget& budget, OutputSink& console,
               OutputSink* errors = nullptr);

}  // namespace hop
