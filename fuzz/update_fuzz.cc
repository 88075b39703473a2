// The update run on a fuzzed update file over a fixed network, through hopbuild's own run.
// Input: the update file.
#include <cstdint>

#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  hop::fuzz::WriteNetworkLists();
  hop::fuzz::RunUpdate(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
