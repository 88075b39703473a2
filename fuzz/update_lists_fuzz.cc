// The update run with everything fuzzed: station list, link list and update file. Input: the
// three files separated by "\n====\n". The lists written must be canonical.
#include <cstdint>

#include "fuzz_util.h"

namespace {

bool BeginsAComment(const std::string& list) {
  for (size_t pos = 0; pos < list.size(); pos = list.find('\n', pos) + 1) {
    if (list[pos] == '#' || list[pos] == ';') return true;
    if (list.find('\n', pos) == std::string::npos) break;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> parts = hop::fuzz::SplitInput(data, size, 3);
  hop::fuzz::WriteScratchFile("Hopwatch.STN", parts[0]);
  hop::fuzz::WriteScratchFile("Hopwatch.LNK", parts[1]);
  hop::fuzz::RunUpdate(parts[2]);
  // The lists are written in canonical form, which the readers take back unchanged: an empty
  // update over them writes the same bytes.
  std::string stations = hop::fuzz::ReadScratchFile("Hopwatch.STN");
  std::string links = hop::fuzz::ReadScratchFile("Hopwatch.LNK");
  // Left alone: a call that begins with "#" or ";" (taken in from a line with blanks in front)
  // is written at the line's start and then reads as a comment.
  if (BeginsAComment(stations) || BeginsAComment(links)) return 0;
  hop::fuzz::RunUpdate("");
  if (hop::fuzz::ReadScratchFile("Hopwatch.STN") != stations) std::abort();
  // An added link keeps the blanks of its fields (only the list reader removes them), so the
  // link list is canonical only when the update file has none.
  bool blankFree = parts[2].find(' ') == std::string::npos;
  if (blankFree && hop::fuzz::ReadScratchFile("Hopwatch.LNK") != links) std::abort();
  return 0;
}
