// The network as the map shows it: plain records of stations, connections and a route, filled
// from the viewer's data by CollectNetwork and drawn by the GeoJSON, SVG and page writers.
// Texts are code page 437, as everywhere inside the programs.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hop {

struct MapFrequency {
  std::string qrg;  // MHz as written in the record, blanks removed; empty when not given
  int32_t baud = 1200;
};

struct MapStation {
  std::string call;  // without the filling blanks
  int number = 0;    // station number of the first entry
  std::vector<int> entryNumbers;
  uint8_t status = 6;
  uint8_t type = 15;
  uint8_t software = 17;
  uint8_t hardware = 8;
  std::string stand;    // YYMM as stored
  std::string locator;  // six characters, empty when none
  bool hasPosition = false;
  double lon = 0;
  double lat = 0;
  std::string qth;
  std::string infos;
  // As the report tells it: nullopt "unbekannt", empty "keine UserQRG", else one per entry.
  std::optional<std::vector<MapFrequency>> frequencies;
  std::vector<std::string> sysops;  // every operator named by an entry, first mention kept
  std::string report;               // the console text of the station report
};

// A listed connection against the heard database (hopmap --heard): heard within the period,
// gone quiet (both ends send NODES, the link was not heard), or not to be judged.
enum class HeardState : uint8_t { kNotAsked, kConfirmed, kQuiet, kUnjudged };

struct MapLink {
  int a = 0;  // index into MapNetwork::stations
  int b = 0;
  uint8_t status = 0;
  std::string stand;  // YYMM as stored
  int32_t baud = 0;
  uint8_t weight = 0;
  std::optional<double> lengthKm;  // nullopt when not determinable
};

// A heard link that the link list lacks; a and b index MapNetwork::stations, -1 for a call that
// is no station of the map (a heard node the station list lacks).
struct MapHeardLink {
  std::string callA, callB;
  int a = -1, b = -1;
  int64_t lastHeard = 0;
  int quality = 0;
};

// A heard node that the station list lacks: it has no position.
struct MapHeardNode {
  std::string call;
  std::string alias;  // empty when none was heard
  int64_t lastHeard = 0;
  bool broadcasts = false;  // it sent NODES itself
};

struct MapHeard {
  int days = 30;
  int64_t since = 0;
  int confirmed = 0, quiet = 0, unjudged = 0;  // of the connections shown
  // Per connection of MapNetwork::links: its state, and when it was last heard (Unix seconds;
  // nullopt when never, or not to be judged).
  std::vector<HeardState> state;
  std::vector<std::optional<int64_t>> lastHeard;
  std::vector<MapHeardLink> newLinks;
  std::vector<MapHeardNode> newNodes;
  // Whether both ends of a new link are stations with a position, so that it is drawn.
  bool Drawn(const MapHeardLink& l, const std::vector<MapStation>& stations) const;
};

struct MapRoute {
  std::vector<int> stations;  // indices into MapNetwork::stations, start first; empty: no route
  std::string report;         // the console text of the route report
};

struct MapNetwork {
  std::vector<MapStation> stations;  // one per call, in station-index order
  std::vector<MapLink> links;        // one per connection
  std::optional<MapHeard> heard;     // with --heard only
};

// "MM/YY" from a stored YYMM date, or an empty text when the date is blank.
std::string DateText(const std::string& stand);
// Status words without their brackets or padding: "in Betrieb" ..., empty for none.
std::string StationStatusText(uint8_t code);
std::string LinkStatusText(uint8_t code);
// A well-formed locator: two letters A..R, two digits, two letters A..X (either case).
bool IsWellFormedLocator(const std::string& locator);

}  // namespace hop
