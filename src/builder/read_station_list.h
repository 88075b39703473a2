// ReadStationList: the station list into the station table and the station text table.
#pragma once
#include <string>

#include "builder/builder_tables.h"

namespace hop {

// Reads the fields 1 to 11 of a station line whose Qth and Infos were cut off already: `rest`
// is the upper-cased, blank-free line. Used by the list reader and the station updates.
void ReadStationFields(std::string rest, StationRecord& record);

// Reads StationFileName into slots 1..n, sets StationCount. Writes the order warning, "Zu viele
// Digis !" and the progress dots; a line with exactly one comma ends the run (exit status: the
// slot it would have filled, low 8 bits).
void ReadStationList(BuilderTables& t);

}  // namespace hop
