// A whole build on fuzzed lists: the station list reader, the link list reader, the sort and the
// fast-load writer, as hopbuild runs them. Input: station list, "\n====\n", link list.
// Whatever the lists hold, a fast-load file that the builder wrote must load in the viewer.
#include <cstdint>
#include <cstdlib>

#include "builder/builder_run.h"
#include "fuzz_util.h"
#include "viewer/core/fast_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> parts = hop::fuzz::SplitInput(data, size, 2);
  hop::fuzz::RemoveScratchFile("Hopwatch.FST");
  hop::fuzz::WriteScratchFile("Hopwatch.STN", parts[0]);
  hop::fuzz::WriteScratchFile("Hopwatch.LNK", parts[1]);
  hop::DataDirPlaces places;
  places.digidata = hop::fuzz::ScratchDir();
  // A small budget keeps the tables small (fast runs) and reaches the capacity paths.
  hop::MemoryBudget budget(60000);
  hop::StringSink out;
  int status = hop::BuilderMain({}, places, budget, out);
  hop::fuzz::RequireNoTemporaryFiles();
  if (status != 0) return 0;
  hop::fuzz::SetScratchMtime("Hopwatch.STN", 1000);
  hop::fuzz::SetScratchMtime("Hopwatch.LNK", 1000);
  hop::fuzz::SetScratchMtime("Hopwatch.FST", 2000);
  hop::MemoryBudget viewerBudget(1 << 22);
  hop::StringSink console;
  hop::Viewer v(hop::fuzz::ScratchFiles(), viewerBudget, hop::OutputChannel(&console, nullptr));
  if (!hop::LoadFastFile(v)) std::abort();
  return 0;
}
