// hopmap's whole run on a fuzzed fast-load file and station list (the free texts go into the
// page, the SVG and the GeoJSON), with a route from fuzzed words. Input: fast-load file,
// "\n====\n", station list, "\n====\n", route words one a line (none: no route).
#include <cstdint>

#include "fuzz_util.h"
#include "map/map_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> parts = hop::fuzz::SplitInput(data, size, 3);
  hop::fuzz::WriteViewerData(parts[0], parts[1]);
  const std::string& dir = hop::fuzz::ScratchDir();
  hop::MapArgs args;
  args.text = {"--geojson", dir + "map.json", "--svg",        dir + "map.svg",
               "--html",    dir + "map.html", "--weak-points"};
  std::vector<std::string> words = hop::fuzz::SplitWords(parts[2]);
  if (words.size() >= 2) {
    args.text.push_back("--route");
    for (size_t i = 0; i < words.size() && i < 20; ++i) args.text.push_back(words[i]);
  }
  args.raw = args.text;
  hop::DataDirPlaces places;
  places.digidata = dir;
  hop::MemoryBudget budget(1 << 20);
  hop::StringSink out;
  hop::MapMain(args, places, budget, out);
  hop::fuzz::RequireNoTemporaryFiles();
  return 0;
}
