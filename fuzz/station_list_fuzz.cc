// The station list reader alone, as the build run calls it; with "links" the link list reader
// over a fixed station list instead (link_list_fuzz.cc). Input: the list.
#include <cstdint>

#include "builder/read_link_list.h"
#include "builder/read_station_list.h"
#include "builder/reserve_tables.h"
#include "builder/sort_links.h"
#include "common/program_exit.h"
#include "fuzz_util.h"

#ifndef HOP_FUZZ_LINK_LIST
#define HOP_FUZZ_LINK_LIST 0
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string list(reinterpret_cast<const char*>(data), size);
  if (HOP_FUZZ_LINK_LIST) {
    static bool ready = (hop::fuzz::WriteNetworkLists(), true);
    (void)ready;
    hop::fuzz::WriteScratchFile("Hopwatch.LNK", list);
  } else {
    hop::fuzz::WriteScratchFile("Hopwatch.STN", list);
  }
  // 40000 bytes give 298 station and 1666 link slots: "Zu viele Digis !" and " Zu viele
  // Links!" are reachable.
  hop::MemoryBudget budget(40000);
  hop::StringSink out;
  hop::BuilderTables t(hop::fuzz::ScratchFiles(), budget, out);
  try {
    hop::ReserveTables(t);
    t.stations[0].Call = "?";
    hop::ReadStationList(t);
    if (HOP_FUZZ_LINK_LIST) {
      hop::SwitchToLinkTable(t);
      hop::ReadLinkList(t);
      hop::SortLinks(t, 1, t.LinkCount, 1, t.StationCount);
    }
  } catch (const hop::ProgramExit&) {
    // A list line with one comma, a full table, a read failure: an ordinary program end.
  }
  return 0;
}
