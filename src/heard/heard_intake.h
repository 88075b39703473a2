// The intake modes of hopheard: a capture file read to its end, or a live source heard until
// SIGTERM or SIGINT, into the database.
#pragma once
#include <string>

#include "heard/heard_options.h"
#include "heard/heard_run.h"

namespace hop {

struct IntakeRequest {
  HeardOptions options;
  std::string dbPath;  // empty with --decode-only
};

int RunIntake(const IntakeRequest& request, HeardConsole& console);

}  // namespace hop
