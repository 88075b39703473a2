// Table capacities from the memory budget: ReserveTables for the station tables,
// SwitchToLinkTable for the link table once the station texts are no longer needed.
#pragma once
#include "builder/builder_tables.h"

namespace hop {

inline constexpr int64_t kMinimumLargestBlock = 32000;
inline constexpr int64_t kBytesPerStationSlot = 134;
inline constexpr int64_t kStationRecordBytes = 48;
inline constexpr int64_t kStationTextBytes = 86;
inline constexpr int64_t kBytesPerLinkSlot = 24;

// Prints " Freier Speicher: N Bytes.", refuses a budget below 32000 bytes ("Viel zu wenig
// Speicher !", exit status 0), sets MaxStations and reserves the station slots.
void ReserveTables(BuilderTables& t);
// Releases the station text slots, sets MaxLinks and reserves the link slots.
void SwitchToLinkTable(BuilderTables& t);

}  // namespace hop
