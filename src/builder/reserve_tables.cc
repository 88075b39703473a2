#include "builder/reserve_tables.h"

#include <algorithm>

#include "common/program_exit.h"

namespace hop {

void WriteStageLine(OutputSink& out, std::string_view text) {
  out.Write("\n\r");
  out.Write(text);
  out.Write("\r\n");
}

namespace {

// Reserves slots 0..max of slotBytes each, one after the other, for as long as the largest free
// block holds at least two slots before each; returns the last slot reserved (max, or fewer).
// The same as taking them one by one, worked out at once.
int64_t ReserveSlots(MemoryBudget& m, int64_t max, int64_t slotBytes) {
  int64_t free = m.LargestFreeBlock();
  int64_t fit = free < 2 * slotBytes ? 0 : (free - 2 * slotBytes) / slotBytes + 1;
  int64_t count = std::min(max + 1, fit);
  m.Take(slotBytes * count);
  return count - 1;
}

}  // namespace

void ReserveTables(BuilderTables& t) {
  MemoryBudget& m = t.budget;
  t.out.Write(" Freier Speicher: " + std::to_string(m.LargestFreeBlock()) + " Bytes.\n");
  if (m.LargestFreeBlock() < kMinimumLargestBlock) throw ProgramExit{0, "Viel zu wenig Speicher !"};
  int64_t max = std::min<int64_t>(m.FreeMemory() / kBytesPerStationSlot, kStationSlotCap);
  max = ReserveSlots(m, max, kStationRecordBytes);
  int64_t before = m.LargestFreeBlock();
  max = ReserveSlots(m, max, kStationTextBytes);
  t.textBytesTaken += before - m.LargestFreeBlock();
  t.MaxStations = static_cast<int16_t>(max);
  t.stations.assign(static_cast<size_t>(std::max<int64_t>(max, 1) + 1), StationRecord{});
  t.texts.assign(t.keepTexts ? t.stations.size() : 0, StationTexts{});
}

void SwitchToLinkTable(BuilderTables& t) {
  MemoryBudget& m = t.budget;
  m.Give(t.textBytesTaken);
  t.textBytesTaken = 0;
  t.texts.clear();
  t.texts.shrink_to_fit();
  int64_t max = std::min<int64_t>(m.FreeMemory() / kBytesPerLinkSlot, kLinkSlotCap);
  max = ReserveSlots(m, max, kBytesPerLinkSlot);
  t.MaxLinks = static_cast<int16_t>(max);
  t.links.assign(static_cast<size_t>(std::max<int64_t>(max, 2) + 1), LinkRecord{});
}

}  // namespace hop
