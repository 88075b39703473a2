// hopmap's command line: GNU-style long options, --help in German.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace hop {

inline constexpr const char* kDefaultPageName = "hopwatch-karte.html";

struct MapArgs {
  std::vector<std::string> raw;   // as given (file names)
  std::vector<std::string> text;  // the same in code page 437 (calls, messages)
};

struct MapOptions {
  bool help = false;
  std::optional<std::string> geojson, svg, html;  // file names as given
  bool route = false;
  std::string routeStart, routeDestination;  // code page 437
  std::vector<std::string> routeItems;
};

struct ParsedMapOptions {
  MapOptions options;
  std::string error;  // code page 437; empty when the command line was understood
};

// Options: --geojson FILE, --svg FILE, --html FILE (also --name=FILE), --route START DEST
// [ITEM...] (the items run up to the next word beginning with "--"), --help. Without an output
// option the page goes to hopwatch-karte.html.
ParsedMapOptions ParseMapOptions(const MapArgs& args);

// Two existing names of one file (same device and inode); false when either does not exist.
bool SameFile(const std::string& a, const std::string& b);

// The help text, code page 437, lines ended by "\n".
std::string MapHelpText();

}  // namespace hop
