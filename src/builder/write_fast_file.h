// WriteFastFile: the station and link tables into Hopwatch.FST, replaced atomically.
#pragma once
#include "builder/builder_tables.h"

namespace hop {

// Writes the counts, the station records 1..StationCount and the link records 1..LinkCount,
// one dot after each part. A failure ends the run with the "Runtime error" report; the old file
// then stays as it was.
void WriteFastFile(BuilderTables& t);

}  // namespace hop
