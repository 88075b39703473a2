// hopheard's whole run: the command line, the data directory where it is needed, and the
// dispatch to the mode: a source that hears and writes the database, or the telling of it.
#pragma once
#include "common/console.h"
#include "common/data_dir.h"
#include "common/program_start.h"

namespace hop {

inline constexpr int kHeardUsageError = 3;

// Where hopheard writes: messages and the log go to err, reports to out, and the JSON as its
// bytes are to raw (the same standard output, unconverted).
struct HeardConsole {
  OutputSink& out;
  OutputSink& err;
  OutputSink& raw;
};

int HeardMain(const ProgramArgs& args, const DataDirPlaces& places, HeardConsole& console);

}  // namespace hop
