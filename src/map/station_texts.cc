/*
 * Finds the free texts by searching for commas from the right, so the number of fields before them
 * does not matter; ReadStationTexts applies that split line by line and collects the results in a
 * map.
 */
#include "map/station_texts.h"

#include "common/program_exit.h"
#include "common/text_reader.h"

namespace hop {

namespace {
std::string WithoutLeadingBlanks(std::string_view text) {
  size_t begin = text.find_first_not_of(' ');
  return begin == std::string_view::npos ? std::string() : std::string(text.substr(begin));
}
}  // namespace

StationFreeTexts SplitFreeTexts(std::string_view line) {
  size_t last = line.rfind(',');
  if (last == std::string_view::npos) return {"", WithoutLeadingBlanks(line), ""};
  size_t qthStart = 0;
  // With the comma at index 0, last - 1 would wrap to npos and the search would find the same
  // comma again.
  if (last > 0) {
    size_t previous = line.rfind(',', last - 1);
    if (previous != std::string_view::npos) qthStart = previous + 1;
  }
  return {WithoutLeadingBlanks(line.substr(qthStart, last - qthStart)),
          WithoutLeadingBlanks(line.substr(last + 1)), ""};
}

std::unordered_map<std::string, StationFreeTexts> ReadStationTexts(const std::string& path) {
  std::unordered_map<std::string, StationFreeTexts> texts;
  TextFileReader reader;
  if (int err = reader.Open(path)) ThrowRuntimeError(err, "open", path);
  while (!reader.AtEnd()) {
    std::string line = reader.ReadLine();
    if (line.size() < 9) continue;
    std::string key = line.substr(0, 9);
    if (texts.find(key) != texts.end()) continue;
    // The split copies its texts, so it has to run before the line is moved away.
    StationFreeTexts t = SplitFreeTexts(line);
    t.line = std::move(line);
    texts.emplace(std::move(key), std::move(t));
  }
  reader.Close();
  return texts;
}

}  // namespace hop
