// The update run on a fuzzed update file over a fixed network, through hopbuild's own run.
// Input: the update file.
#include <cstdint>

#include "builder/builder_run.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  hop::fuzz::WriteNetworkLists();
  hop::fuzz::WriteScratchFile("update.txt", std::string(reinterpret_cast<const char*>(data), size));
  std::string name = hop::fuzz::ScratchDir() + "update.txt";
  hop::DataDirPlaces places;
  places.digidata = hop::fuzz::ScratchDir();
  hop::MemoryBudget budget(40000);
  hop::StringSink out;
  hop::BuilderMain({{name}, {name}}, places, budget, out);
  hop::fuzz::RequireNoTemporaryFiles();
  return 0;
}
