// The update run with everything fuzzed: station list, link list and update file. Input: the
// three files separated by "\n====\n".
#include <cstdint>

#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> parts = hop::fuzz::SplitInput(data, size, 3);
  hop::fuzz::WriteScratchFile("Hopwatch.STN", parts[0]);
  hop::fuzz::WriteScratchFile("Hopwatch.LNK", parts[1]);
  hop::fuzz::RunUpdate(parts[2]);
  return 0;
}
