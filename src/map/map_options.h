// hopmap's command line: GNU-style long options, --help in German.
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace hop {

inline constexpr const char* kDefaultPageName = "hopwatch-karte.html";

struct MapArgs {
  std::vector<std::string> raw;   // as given (file names)
  std::vector<std::string> text;  // the same in code page 437 (calls, messages)
};

// A box of latitudes and longitudes in degrees, min <= max.
struct MapRegion {
  double latMin = 0, lonMin = 0, latMax = 0, lonMax = 0;
  bool Contains(double lat, double lon) const {
    return lat >= latMin && lat <= latMax && lon >= lonMin && lon <= lonMax;
  }
};

struct MapOptions {
  bool help = false;
  std::optional<std::string> geojson, svg, html;  // file names as given
  std::optional<std::pair<int, int>> size;        // of the SVG picture, width and height
  std::optional<MapRegion> region;
  std::optional<std::string> prefix;  // code page 437, upper case
  bool weakPoints = false;
  bool route = false;
  std::string routeStart, routeDestination;  // code page 437
  std::vector<std::string> routeItems;
  // --heard: the heard database's findings marked on the map; --db and --days as in hopheard.
  bool heard = false;
  std::optional<std::string> db;  // file name as given; else hopheard.db in the data directory
  std::optional<int> days;        // 1 to 3650; 30 when not given
};

struct ParsedMapOptions {
  MapOptions options;
  std::string error;  // code page 437; empty when the command line was understood
};

// Options: --geojson FILE, --svg FILE, --html FILE, --size WIDTHxHEIGHT, --region
// LAT1,LON1,LAT2,LON2, --prefix P (each also as --name=VALUE), --route START DEST [ITEM...] (the
// items run up to the next word beginning with "--"), --weak-points, --heard with --db FILE and
// --days N, --help. Without an output
// option the page goes to hopwatch-karte.html, unless --weak-points asks for the text alone.
ParsedMapOptions ParseMapOptions(const MapArgs& args);

inline constexpr int kMinMapWidth = 700, kMinMapHeight = 500, kMaxMapSize = 20000;

// Two existing names of one file (same device and inode); false when either does not exist.
bool SameFile(const std::string& a, const std::string& b);

// The help text, code page 437, lines ended by "\n".
std::string MapHelpText();

}  // namespace hop
