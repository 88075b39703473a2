// The viewer's whole state, one object per program: data files, memory budget, output channel,
// the loaded fast-load file (station index, link table, station records) and the station list
// held open since that load, the station buffers, the query text, the command line, and the
// route request and result.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/data_dir.h"
#include "common/memory_budget.h"
#include "common/records.h"
#include "common/text_reader.h"
#include "viewer/core/output_channel.h"

namespace hop {

inline constexpr int kViewerStationCap = 2500;
inline constexpr int kViewerLinkCap = 7000;
inline constexpr int kNotViaEntries = 50;
inline constexpr int kNoRoute = 999;

struct StationIndexEntry {
  std::string Call;        // at most 9 characters
  uint32_t RecordPos = 0;  // byte offset of the record in the fast-load file
};

// The loaded fast-load file. Both tables have the spare places 0 and count + 1.
struct FastFileTables {
  int16_t StationCount = 0;
  int16_t LinkCount = 0;
  std::vector<StationIndexEntry> StationIndex;
  std::vector<LinkRecord> LinkTable;
  StationRecord ReadBuffer;  // internal to ReadStationRecord
  // The station records of this load, as the file holds them after its counts: every record a
  // run or session reads comes from the file it loaded, whatever takes its name later.
  std::vector<uint8_t> StationRecords;
  int64_t bytesTaken = 0;  // what the load took from the memory budget
  bool loaded = false;
  int loadError = 0;  // the last load's error code (1..6); 0 when it loaded
  // What exactly failed, in English, for the sysop: the file and the system's error text
  // ("/data/Hopwatch.FST: Permission denied"); empty when it loaded.
  std::string loadDetail;
};

struct NotViaList {
  int16_t EntryCount = 0;                                     // items occupy entries 3..EntryCount
  std::array<int16_t, kNotViaEntries + 1> ExcludedStation{};  // [1..50]
  std::array<int16_t, kNotViaEntries + 1> LinkEndA{};
  std::array<int16_t, kNotViaEntries + 1> LinkEndB{};
  void ClearAll() { *this = NotViaList{}; }
  void ClearEntry(int j) {
    ExcludedStation[j] = 0;
    LinkEndA[j] = 0;
    LinkEndB[j] = 0;
  }
};

struct RouteRequest {
  int16_t RouteStart = 0;
  int16_t RouteDestination = 0;
  NotViaList NotVia;
};

// One station's state in the route search: cost from the start (9999 = not reached), the
// station it was reached from, when it entered the open list (0 = never; later entries stand
// nearer the list's head), its place in the open heap (0 = not in it), its first place in
// LinkTable (0 = none), and the station at heap place n (for the table's place n).
struct RouteSearchEntry {
  int16_t cost = 0;
  int16_t predecessor = 0;
  int16_t entered = 0;
  int16_t heapPlace = 0;
  int16_t firstLink = 0;
  int16_t heap = 0;
};

struct RouteResult {
  int16_t RouteLength = kNoRoute;
  std::vector<int16_t> RoutePath;  // [1..RouteLength]; place 0 unused
};

struct Viewer {
  Viewer(DataFiles f, MemoryBudget& b, OutputChannel o)
      : files(std::move(f)), budget(b), out(std::move(o)) {}

  DataFiles files;
  MemoryBudget& budget;
  OutputChannel out;

  FastFileTables fast;
  // The station list as it was at the load, for the free texts of the reports (or the error of
  // its open, for the first report that needs it).
  HeldTextFile stationList;
  StationRecord StationBufferA;
  StationRecord StationBufferB;

  std::string QueryText;              // 9 characters, blank-filled, upper case
  std::vector<std::string> args;      // command-line words in code page 437
  std::optional<std::string> ownQth;  // OWNQTH in code page 437, as set

  RouteRequest route;
  RouteResult result;
  // FindRoute's table, StationCount + 1 places; sized on first use after a load and reused.
  std::vector<RouteSearchEntry> routeSearch;

  // Set by RunSingleQuery and the route query when an answer ends the program on the console.
  bool answered = false;
};

}  // namespace hop
