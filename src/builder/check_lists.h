// hopbuild --check: both lists read line by line exactly as a build run reads them (the same
// line reader, field taking, code tables and lookups), a finding for every line that does not go
// in as its writer meant it, and what the build takes from them.
#pragma once
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "builder/builder_tables.h"
#include "builder/check_findings.h"
#include "builder/check_line_text.h"
#include "common/text_reader.h"

namespace hop {

// The files of a check, in the order of the report.
inline constexpr int kCommitFile = 0;   // the commit record of a killed update run
inline constexpr int kStationFile = 1;  // the station list
inline constexpr int kLinkFile = 2;     // the link list
inline constexpr int kUpdateFile = 3;   // the update file of a dry run

// The viewer's capacities (the fast-load file it loads).
inline constexpr int kViewerStations = 2500;
inline constexpr int kViewerLinkRecords = 7000;

// A list to check: the file read, and where its lines are reported.
struct ListSource {
  std::string path;
  int file = kStationFile;
  // The place of line n in the report; unset: line n of `file`. (The dry run checks the lists as
  // they would be written and reports each line where its entry comes from.)
  std::function<Place(int)> placeOf;
  Place At(int line) const { return placeOf ? placeOf(line) : Place{file, line}; }
};

// A link line as the build binds it.
struct CheckedLink {
  int line = 0;
  std::string callA, callB;  // the lookup keys: upper case, no blanks, cut or filled to 9
  int16_t a = 0, b = 0;      // what FindStation gives for them
  bool bound() const { return a != 0 && b != 0; }
};

// What a build run takes from the lists.
struct ListsModel {
  std::vector<int> stationLine;  // line of station slot 1.. (slot 0 unused)
  int stationLines = 0;          // station lines of the list, also those beyond the table
  int stationsTaken = 0;         // the entries the build reads (StationCount)
  int linkLines = 0;             // link lines (with a comma, no comment)
  int connectionsBound = 0;      // the connections the build stores
  int skippedLines = 0;     // lines that look like data but are skipped (no comma, after Ctrl-Z)
  bool buildStops = false;  // a line of the lists ends the build (one comma, link table full)
  // Comments and lines without a comma, which an update run does not keep, per list; and the
  // first of them.
  int droppedStationLines = 0, droppedLinkLines = 0;
  int firstDroppedStationLine = 0, firstDroppedLinkLine = 0;
  // The connections the build stores, by the calls of their stations (a link from a station to
  // itself counted once).
  std::unordered_map<std::string, int> linksOfCall;
};

// Sees every link line of a check, as the build binds it.
using LinkLineVisitor = std::function<void(const CheckedLink&)>;

// Every link line of a list (with a comma, no comment) with its calls as the lookups take them;
// `a` and `b` are left 0. A list that cannot be opened or read ends the run ("Runtime error").
void ForEachLinkLine(const std::string& path, const std::string& name, const LinkLineVisitor& each);

// Reads both lists with t's tables (t made afresh with the run's budget: its tables are reserved
// here, as a build reserves them) and adds the findings. A list that cannot be opened or read
// ends the run as in a build ("Runtime error"). t then holds the station table as the build
// reads it. The findings are made in order of the lines (ready for a list that writes them as
// they come): what needs the whole of the lists (the order of the stations, the entries of one
// call) is worked out in a first reading, which is repeated to make the findings. Memory does
// not grow with the lists beyond the build's tables: of the lines beyond them only so much is
// remembered as a bounded table holds (kRememberedCalls calls, kRememberedConnections
// connections, and the check says where it stops remembering). `eachLink` sees every link line.
inline constexpr size_t kRememberedCalls = 65536;
inline constexpr size_t kRememberedConnections = 65536;
ListsModel CheckLists(BuilderTables& t, const ListSource& stations, const ListSource& links,
                      FindingList& findings, const LinkLineVisitor& eachLink = {});

}  // namespace hop
