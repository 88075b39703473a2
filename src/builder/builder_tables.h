// The builder's state for one run: the data files, the memory budget and the three tables with
// their counters (all signed 16-bit, as the lists and the fast-load file know them).
#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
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

  // The tables take one of two forms. The update run changes its records field by field and
  // writes the lists back with their free texts: it keeps StationRecords, their StationTexts and
  // LinkRecords. A build keeps only what the fast-load file holds, the packed records, and writes
  // them as they are.
  enum class Form { kRecords, kPacked };
  Form form = Form::kRecords;

  std::vector<StationRecord> stations;  // slots 0..MaxStations; slot 0 is the sentinel "?"
  std::vector<StationTexts> texts;      // slots 0..MaxStations while the station list is in use
  std::vector<LinkRecord> links;        // slots 0..MaxLinks
  // The same slots in the packed form; a slot's bytes are set when it is filled.
  std::unique_ptr<PackedStationRecord[]> packedStations;
  std::unique_ptr<PackedLinkRecord[]> packedLinks;
  int16_t StationCount = 0;
  int16_t LinkCount = 0;
  int16_t MaxStations = 0;
  int16_t MaxLinks = 0;
  int64_t textBytesTaken = 0;
  // The error number of the first list of an update run that could not be written, else 0; the
  // run goes on, but ends with this status.
  int listWriteStatus = 0;
  // How long the run waits for another run to leave the data directory.
  std::chrono::milliseconds lockWait{60000};
};

// Slot 0 of the station table: the sentinel, whose Call is "?".
void SetSentinel(BuilderTables& t);
// Fills station slot n with an entry as read (the free texts are kept in the records form only).
void StoreStation(BuilderTables& t, int n, const PackedStationRecord& record, std::string_view qth,
                  std::string_view infos);
// The Call and the Type of station slot n, in either form.
std::string_view StationCall(const BuilderTables& t, int n);
uint8_t StationType(const BuilderTables& t, int n);

// Writes a stage line: a line feed and a carriage return, the text, a carriage return and a
// line feed.
void WriteStageLine(OutputSink& out, std::string_view text);

}  // namespace hop
