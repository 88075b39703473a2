// The station list reader alone, as the build run calls it. Input: the station list.
#include <cstdint>

#include "builder/read_station_list.h"
#include "builder/reserve_tables.h"
#include "common/program_exit.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  hop::fuzz::WriteScratchFile("Hopwatch.STN",
                              std::string(reinterpret_cast<const char*>(data), size));
  // A small budget keeps the tables small and reaches "Zu viele Digis !".
  hop::MemoryBudget budget(40000);
  hop::StringSink out;
  hop::BuilderTables t(hop::fuzz::ScratchFiles(), budget, out);
  try {
    hop::ReserveTables(t);
    t.stations[0].Call = "?";
    hop::ReadStationList(t);
  } catch (const hop::ProgramExit&) {
    // A list line with one comma, or a read failure: an ordinary program end.
  }
  return 0;
}
