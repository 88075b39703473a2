// The link list reader alone, over the stations of a fixed station list, followed by the link
// sort. Input: the link list.
#include <cstdint>

#include "builder/read_link_list.h"
#include "builder/read_station_list.h"
#include "builder/reserve_tables.h"
#include "builder/sort_links.h"
#include "common/program_exit.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (hop::fuzz::WriteNetworkLists(), true);
  (void)ready;
  hop::fuzz::WriteScratchFile("Hopwatch.LNK",
                              std::string(reinterpret_cast<const char*>(data), size));
  // 40000 bytes give 298 station and 1666 link slots: " Zu viele Links!" is reachable.
  hop::MemoryBudget budget(40000);
  hop::StringSink out;
  hop::BuilderTables t(hop::fuzz::ScratchFiles(), budget, out);
  try {
    hop::ReserveTables(t);
    t.stations[0].Call = "?";
    hop::ReadStationList(t);
    hop::SwitchToLinkTable(t);
    hop::ReadLinkList(t);
    hop::SortLinks(t, 1, t.LinkCount, 1, t.StationCount);
  } catch (const hop::ProgramExit&) {
  }
  return 0;
}
