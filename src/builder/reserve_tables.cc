#include "builder/reserve_tables.h"

#include <algorithm>

#include "common/program_exit.h"

namespace hop {

void WriteStageLine(OutputSink& out, std::string_view text) {
  out.Write("\n\r");
  out.Write(text);
  out.Write("\r\n");
}

void ReserveTables(BuilderTables& t) {
  MemoryBudget& m = t.budget;
  t.out.Write(" Freier Speicher: " + std::to_string(m.LargestFreeBlock()) + " Bytes.\n");
  if (m.LargestFreeBlock() < kMinimumLargestBlock) throw ProgramExit{0, "Viel zu wenig Speicher !"};
  int64_t max = std::min<int64_t>(m.FreeMemory() / kBytesPerStationSlot, kStationSlotCap);
  for (int64_t n = 0; n <= max; ++n) {
    if (m.LargestFreeBlock() < 2 * kStationRecordBytes) {
      max = n - 1;
      break;
    }
    m.Take(kStationRecordBytes);
  }
  for (int64_t n = 0; n <= max; ++n) {
    if (m.LargestFreeBlock() < 2 * kStationTextBytes) {
      max = n - 1;
      break;
    }
    m.Take(kStationTextBytes);
    t.textBytesTaken += kStationTextBytes;
  }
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
  for (int64_t n = 0; n <= max; ++n) {
    if (m.LargestFreeBlock() < 2 * kBytesPerLinkSlot) {
      max = n - 1;
      break;
    }
    m.Take(kBytesPerLinkSlot);
  }
  t.MaxLinks = static_cast<int16_t>(max);
  t.links.assign(static_cast<size_t>(std::max<int64_t>(max, 2) + 1), LinkRecord{});
}

}  // namespace hop
