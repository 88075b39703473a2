// The station operations of the update run: AddStation, ChangeStation and RemoveStations on the
// station table and the station text table, before the table is sorted.
#pragma once
#include <string>

#include "builder/builder_tables.h"

namespace hop {

// "AS:"/"MS:" line: changes the entry of its call chosen by field 2 (0 the last entry in table
// order, -1 the one before it, ...), field by field; false when there is none to change (also
// for an entry text with fewer than two commas, or a field 2 that is no whole number).
bool ChangeStation(BuilderTables& t, const std::string& line);

// The call that a station update line acts on, as the operations read it: only entries of this
// call are changed or removed by it (an addition goes into a new slot). Empty for an "AS:"/"MS:"
// entry with fewer than two commas, which acts on nothing.
std::string StationUpdateCall(const std::string& line);

// "AS:"/"MS:" line that changed nothing: adds the entry in slot StationCount + 1. Qth and Infos
// get one blank appended. A full table ends the run ("Zu viele Digis!", "Update abgebrochen!",
// exit status: the slot, low 8 bits) before anything is written.
void AddStation(BuilderTables& t, const std::string& line);

// The end of an update run whose station table cannot take slot n: "Zu viele Digis!",
// "Update abgebrochen!", exit status n (low 8 bits); nothing is written.
[[noreturn]] void StopForFullStationTable(BuilderTables& t, int n);

// "DS:" line: every entry of the call becomes a removed entry (empty Call). A comma and the one
// character after it are dropped from the call.
void RemoveStations(BuilderTables& t, const std::string& line);

}  // namespace hop
