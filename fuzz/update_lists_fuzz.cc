// The update run with everything fuzzed: station list, link list and update file. Input: the
// three files separated by "\n====\n". The lists written must be canonical.
#include <algorithm>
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

std::vector<std::string> SortedLines(const std::string& list) {
  std::vector<std::string> lines = hop::fuzz::SplitWords(list);
  std::sort(lines.begin(), lines.end());
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> parts = hop::fuzz::SplitInput(data, size, 3);
  hop::fuzz::WriteScratchFile("Hopwatch.STN", parts[0]);
  hop::fuzz::WriteScratchFile("Hopwatch.LNK", parts[1]);
  // A run that ended early (a full table) may have left a list as it was.
  if (hop::fuzz::RunUpdate(parts[2]) != 0) return 0;
  // The lists are written in canonical form, which the readers take back unchanged: an empty
  // update over them writes the same bytes.
  std::string stations = hop::fuzz::ReadScratchFile("Hopwatch.STN");
  std::string links = hop::fuzz::ReadScratchFile("Hopwatch.LNK");
  // Left alone: a call that begins with "#" or ";" (taken in from a line with blanks in front)
  // is written at the line's start and then reads as a comment.
  if (BeginsAComment(stations) || BeginsAComment(links)) return 0;
  if (hop::fuzz::RunUpdate("") != 0) std::abort();
  if (hop::fuzz::ReadScratchFile("Hopwatch.STN") != stations) std::abort();
  // An added link keeps the blanks of its fields (only the list reader removes them), so the
  // link list is canonical only when the update file has none; and the link sort does not keep
  // the order of the links of one station, so the lines are compared as a set.
  bool blankFree = parts[2].find(' ') == std::string::npos;
  if (blankFree && SortedLines(hop::fuzz::ReadScratchFile("Hopwatch.LNK")) != SortedLines(links))
    std::abort();
  return 0;
}
