// SortStations: the exchange sort of the update run over station slots 1 to StationCount.
#pragma once
#include "builder/builder_tables.h"

namespace hop {

// Moves the smallest remaining call to the front in each pass, the station record and its texts
// together; only strictly greater calls are exchanged, so equal calls keep their order and
// removed entries (empty calls) come first. One dot whenever the pass counter k is a multiple of
// 100; ends after a pass without an exchange.
void SortStations(BuilderTables& t);

}  // namespace hop
