// A whole update run on fuzzed lists and a fuzzed update file: both passes, the station sort and
// the list writers, as `hopbuild UPDATEFILE` runs them. Input: station list, "\n====\n", link
// list, "\n====\n", update file.
#include <cstdint>

#include "builder/builder_run.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> parts = hop::fuzz::SplitInput(data, size, 3);
  hop::fuzz::WriteScratchFile("Hopwatch.STN", parts[0]);
  hop::fuzz::WriteScratchFile("Hopwatch.LNK", parts[1]);
  hop::fuzz::WriteScratchFile("u.upd", parts[2]);
  hop::DataDirPlaces places;
  places.digidata = hop::fuzz::ScratchDir();
  std::string update = hop::fuzz::ScratchDir() + "u.upd";
  // A small budget keeps the tables small (fast runs) and reaches the capacity paths.
  hop::MemoryBudget budget(60000);
  hop::StringSink out;
  hop::BuilderMain({{update}, {update}}, places, budget, out);
  return 0;
}
