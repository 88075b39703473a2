// hopbuild --check [UPDATEFILE]: the lists of the data directory checked as a build reads them,
// or the update run in a dry run; under the writers' lock, writing nothing.
#pragma once
#include <chrono>
#include <string>
#include <vector>

#include "builder/builder_run.h"
#include "common/console.h"
#include "common/data_dir.h"
#include "common/memory_budget.h"

namespace hop {

inline constexpr std::string_view kCheckOption = "--check";

// True for the arguments of a check: "--check" first.
bool IsCheckCall(const BuilderArgs& args);

// The whole check after the data directory was found: the findings, one line each, then the
// summary. Returns the exit status: 0 without error, 1 with one; EINVAL for a call with more
// than one update file or an update file that is a data file; the usual statuses of the build
// for lists or an update file that cannot be read.
int RunCheck(const BuilderArgs& args, const DataFiles& files, const MemoryBudget& budget,
             OutputSink& out, std::chrono::milliseconds lockWait);

}  // namespace hop
