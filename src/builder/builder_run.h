// The builder's entry: find the data, banner, RunBuilder (build stages or update run),
// statistics.
#pragma once
#include <string>
#include <vector>

#include "builder/builder_tables.h"
#include "builder/data_dir_lock.h"

namespace hop {

struct BuilderArgs {
  std::vector<std::string> raw;   // as given (file names)
  std::vector<std::string> text;  // the same in code page 437 (messages)
};

std::string BuilderBanner();

// The stage driver: usage text for two or more arguments, tables, then the update run or the
// four build stages.
void RunBuilder(BuilderTables& t, const BuilderArgs& args);
// Builder form of the statistics.
void ShowBuilderStatistics(BuilderTables& t);
// After the statistics of a build: one line when the viewer will refuse what was built (more
// than 2500 entries or 7000 link records).
void WarnAboutViewerCapacity(BuilderTables& t);

// The whole run. Writes everything to out (messages of a program end included) and returns the
// exit status. lockWait: how long to wait for another run to leave the data directory.
int BuilderMain(const BuilderArgs& args, const DataDirPlaces& places, MemoryBudget& budget,
                OutputSink& out, std::chrono::milliseconds lockWait = kDataDirLockWait);

}  // namespace hop
