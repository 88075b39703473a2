// hopbuild --check UPDATEFILE: the update run in a dry run. The station pass and the link pass
// of the update run are run on tables of their own and watched line by line; each update line
// gets one line saying what it would do (or that it does nothing, and why), and the lists as the
// update run would write them are checked like the lists of the data directory, each finding
// reported at the line its entry comes from. Nothing is written.
#pragma once
#include <string>

#include "builder/check_findings.h"
#include "common/console.h"
#include "common/data_dir.h"
#include "common/memory_budget.h"

namespace hop {

// `read`: the lists to read (those of the data directory, or the new lists of a killed update
// run that the next run will put in place); `names`: the lists' names for the report. The
// findings already made (a pending commit) come in `findings`. Writes the report and its summary
// to out and returns the exit status: 1 when an update line does nothing or a finding is an
// error, else 0.
int DryRun(const DataFiles& names, const DataFiles& read, const std::string& updateFile,
           const std::string& updateName, const MemoryBudget& budget, FindingList& findings,
           OutputSink& out);

}  // namespace hop
