// WriteStationList and WriteLinkList: the update run writes both lists anew in their canonical
// forms (CR LF line ends), each replacing the old file only once the new one is complete.
#pragma once
#include <string>

#include "builder/builder_tables.h"

namespace hop {

// One station line of the canonical form, without its line end.
std::string StationLine(const StationRecord& record, const StationTexts& texts);

// Writes station slots 1..StationCount to t.files.StationFileName, leaving out removed entries
// and the sentinel. When the list cannot be created or written: "Schreibfehler: DIGISTN.TXT",
// the old list stays and the run goes on, to end with the error number as its status.
void WriteStationList(BuilderTables& t);

// Writes every connection once, from its lower-numbered end, to t.files.LinkFileName; removed
// records and self-links are left out. Failure: "Schreibfehler: DIGILNK.TXT", old list kept,
// the error number becomes the run's status as above.
void WriteLinkList(BuilderTables& t);

}  // namespace hop
