// hopmap's whole run: command line, data directory, fast-load file, the network, and the
// requested files, each written atomically. Exit statuses: 0 done; 1 and 2 from FindDataFiles;
// 3 command line not understood (or an output that would replace a data file or the heard
// database); 4 fast-load file refused (LoadFastFile's message), or with --heard a heard
// database missing or of another schema; errno of a failed read or write ("Runtime error").
#pragma once
#include "common/console.h"
#include "common/data_dir.h"
#include "common/memory_budget.h"
#include "map/map_options.h"

namespace hop {

inline constexpr int kMapUsageError = 3;
inline constexpr int kMapNoFastFile = 4;

// Writes every message to out and returns the exit status.
int MapMain(const MapArgs& args, const DataDirPlaces& places, MemoryBudget& budget,
            OutputSink& out);

// True when path names one of the data files (the same file, or in the data directory a name
// equal to a data file's, or the heard database's, but for letter case, which the programs would
// take for it).
bool IsDataFile(const DataFiles& files, const std::string& path);

}  // namespace hop
