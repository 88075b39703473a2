// What hopheard tells from its database against the lists of the data directory: the report
// (--report), the same as JSON (--json), and the proposed update file (--update FILE).
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "common/console.h"
#include "common/data_dir.h"

namespace hop {

struct TellRequest {
  DataFiles files;                  // the data directory found by FindDataFiles
  std::string dbPath;               // the heard database (opened read-only)
  int days = 30;                    // --days: heard within this many days counts as confirmed
  std::optional<char> quietStatus;  // --quiet-status: ML: lines with this status for quiet links
  std::string updatePath;           // --update FILE
  int64_t now = 0;                  // Unix seconds; the report's "today"
};

// Each returns the exit status. The report and every message are code page 437 text for out
// (the console converts them). The JSON is UTF-8 whatever the locale: TellJson puts it into
// json, and the caller writes those bytes to standard output as they are; its messages go to
// out. TellUpdate writes request.updatePath (atomically) and tells out what it wrote.
int TellReport(const TellRequest& request, OutputSink& out);
int TellJson(const TellRequest& request, OutputSink& out, std::string& json);
int TellUpdate(const TellRequest& request, OutputSink& out);

}  // namespace hop
