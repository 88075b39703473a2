// The two free texts of every station, QTH and Infos, read from the station list in one pass the
// way the station report reads them for one call.
#pragma once
#include <string>
#include <string_view>
#include <unordered_map>

namespace hop {

struct StationFreeTexts {
  std::string qth;
  std::string infos;
  std::string line;  // the line they come from
};

// The report's split of a station line: Infos after the last comma, QTH between the
// next-to-last and the last comma (a line without comma: no QTH, the whole line is Infos);
// blanks at the start of both removed.
StationFreeTexts SplitFreeTexts(std::string_view line);

// Every line's first 9 characters (lines shorter than 9 have none) with the texts of the first
// line that starts so; compared as written, as the report does. A list that cannot be opened
// throws the "Runtime error" report.
std::unordered_map<std::string, StationFreeTexts> ReadStationTexts(const std::string& path);

}  // namespace hop
