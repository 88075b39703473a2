// A whole build on fuzzed lists: the station list reader, the link list reader, the sort and the
// fast-load writer, as hopbuild runs them. Input: station list, "\n====\n", link list.
#include <cstdint>

#include "builder/builder_run.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> parts = hop::fuzz::SplitInput(data, size, 2);
  hop::fuzz::WriteScratchFile("Hopwatch.STN", parts[0]);
  hop::fuzz::WriteScratchFile("Hopwatch.LNK", parts[1]);
  hop::DataDirPlaces places;
  places.digidata = hop::fuzz::ScratchDir();
  // A small budget keeps the tables small (fast runs) and reaches the capacity paths.
  hop::MemoryBudget budget(60000);
  hop::StringSink out;
  hop::BuilderMain({}, places, budget, out);
  hop::fuzz::RequireNoTemporaryFiles();
  return 0;
}
