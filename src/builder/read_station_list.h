// ReadStationList: the station list into the station table and the station text table.
#pragma once
#include <string>
#include <string_view>

#include "builder/builder_tables.h"

namespace hop {

// Reads the fields 1 to 11 of a station line whose Qth and Infos were cut off already: `rest`
// is the upper-cased, blank-free line. Used by the list reader and the station updates.
void ReadStationFields(std::string rest, StationRecord& record);

// What a line of the station list is to the reader.
enum class StationLineKind {
  kSkipped,   // a comment, or a line without a comma
  kStation,   // a station entry
  kOneComma,  // a line with exactly one comma, which stops the run
};

// A station entry as the reader takes it from its line: the record in its packed form (every
// text field filled to its full length), and the two free texts, cut to 36 and 48 characters
// (views into the line).
struct ListedStation {
  PackedStationRecord record;
  std::string_view qth;
  std::string_view infos;
};

// Reads one line of the station list (a line of the text reader): the free texts from its end,
// then fields 1 to 11 of the rest, upper-cased and without blanks. `entry` is set for a station
// entry only. A line in the form the list writer writes is read at its fixed places
// (written_lines.h), every other line field by field.
StationLineKind ReadStationLine(std::string_view line, ListedStation& entry);
// The same, field by field whatever the form of the line.
StationLineKind ReadStationLineByFields(std::string_view line, ListedStation& entry);

// Reads StationFileName into slots 1..n, sets StationCount. Writes the order warning, "Zu viele
// Digis !" and the progress dots; a line with exactly one comma ends the run (exit status: the
// slot it would have filled, low 8 bits).
void ReadStationList(BuilderTables& t);

}  // namespace hop
