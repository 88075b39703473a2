// The viewer on a fuzzed fast-load file, station list and parameter: the load with its checks,
// then the single query's readings (report with link list, searches, locator) as hopwatch runs
// them. Input: fast-load file, "\n====\n", station list, "\n====\n", parameter.
#include <cstdint>

#include "fuzz_util.h"
#include "viewer/viewer_main.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> parts = hop::fuzz::SplitInput(data, size, 3);
  hop::fuzz::WriteViewerData(parts[0], parts[1]);
  hop::DataDirPlaces places;
  places.digidata = hop::fuzz::ScratchDir();
  // Never without a parameter: that would try to go resident, which forks.
  hop::ViewerArgs args;
  args.raw.push_back(parts[2].empty() ? std::string("/x") : parts[2]);
  args.text = args.raw;
  hop::MemoryBudget budget(1 << 20);
  hop::StringSink out;
  hop::ViewerMain(args, places, std::string("JO62QM"), budget, out);
  return 0;
}
