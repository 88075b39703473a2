// hopbuild --check: both lists read line by line exactly as a build run reads them (the same
// line reader, field taking, code tables and lookups), a finding for every line that does not go
// in as its writer meant it, and what the build takes from them.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "builder/builder_tables.h"
#include "builder/check_findings.h"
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
  std::vector<int> stationLine;    // line of station slot 1.. (slot 0 unused)
  int stationLines = 0;            // station lines of the list, also those beyond the table
  int stationsTaken = 0;           // the entries the build reads (StationCount)
  std::vector<CheckedLink> links;  // every link line
  int connectionsBound = 0;        // the connections the build stores
  int skippedLines = 0;     // lines that look like data but are skipped (no comma, after Ctrl-Z)
  bool buildStops = false;  // a line of the lists ends the build (one comma, link table full)
  // Comments and lines without a comma, which an update run does not keep, per list; and the
  // first of them.
  int droppedStationLines = 0, droppedLinkLines = 0;
  int firstDroppedStationLine = 0, firstDroppedLinkLine = 0;
};

// The findings of one line's text: control codes, a line read as UTF-8 (a note), characters
// without a code page 437 form, UTF-8 mixed with code page 437, a line cut at 255 characters.
void CheckLineText(const std::string& line, const LineFacts& facts, Place at,
                   FindingList& findings);

// The finding of a file's first line that began with a byte order mark (a note: it is dropped).
void CheckFileStart(const LineFacts& facts, Place at, FindingList& findings);

// Reads both lists with t's tables (t made afresh with the run's budget: its tables are reserved
// here, as a build reserves them) and adds the findings. A list that cannot be opened or read
// ends the run as in a build ("Runtime error"). t then holds the station table as the build
// reads it.
ListsModel CheckLists(BuilderTables& t, const ListSource& stations, const ListSource& links,
                      FindingList& findings);

}  // namespace hop
