// The update run with everything fuzzed: station list, link list and update file. Input: the
// three files separated by "\n====\n".
#include <cstdint>

#include "builder/builder_run.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> parts = hop::fuzz::SplitInput(data, size, 3);
  hop::fuzz::WriteScratchFile("Hopwatch.STN", parts[0]);
  hop::fuzz::WriteScratchFile("Hopwatch.LNK", parts[1]);
  hop::fuzz::WriteScratchFile("update.txt", parts[2]);
  std::string name = hop::fuzz::ScratchDir() + "update.txt";
  hop::DataDirPlaces places;
  places.digidata = hop::fuzz::ScratchDir();
  hop::MemoryBudget budget(40000);
  hop::StringSink out;
  hop::BuilderMain({{name}, {name}}, places, budget, out);
  hop::fuzz::RequireNoTemporaryFiles();
  return 0;
}
