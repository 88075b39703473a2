// The builder's state for one run: the data files, the memory budget and the three tables with
// their counters (all signed 16-bit, as the lists and the fast-load file know them).
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/data_dir.h"
#include "common/memory_budget.h"
#include "common/records.h"

namespace hop {

// The two free texts of a station line; builder memory only.
struct StationTexts {
  std::string Qth;    // at most 36 characters
  std::string Infos;  // at most 48 characters
  bool operator==(const StationTexts&) const = default;
};

inline constexpr int kStationSlotCap = 3800;
inline constexpr int kLinkSlotCap = 9300;

struct BuilderTables {
  BuilderTables(DataFiles f, MemoryBudget& b, OutputSink& o)
      : files(std::move(f)), budget(b), out(o) {}

  DataFiles files;
  MemoryBudget& budget;
  OutputSink& out;

  std::vector<StationRecord> stations;  // slots 0..MaxStations; slot 0 is the sentinel "?"
  std::vector<StationTexts> texts;      // slots 0..MaxStations while the station list is in use
  std::vector<LinkRecord> links;        // slots 0..MaxLinks
  int16_t StationCount = 0;
  int16_t LinkCount = 0;
  int16_t MaxStations = 0;
  int16_t MaxLinks = 0;
  int64_t textBytesTaken = 0;
  // The error number of the first list of an update run that could not be written, else 0; the
  // run goes on, but ends with this status.
  int listWriteStatus = 0;
  // The free texts are kept only where the run writes the station list back (an update run): the
  // fast-load file does not carry them. Their memory is counted all the same.
  bool keepTexts = true;
  // How long the run waits for another run to leave the data directory.
  std::chrono::milliseconds lockWait{60000};
};

// Writes a stage line: a line feed and a carriage return, the text, a carriage return and a
// line feed.
void WriteStageLine(OutputSink& out, std::string_view text);

}  // namespace hop
