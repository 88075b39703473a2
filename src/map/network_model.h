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

struct MapLink {
  int a = 0;  // index into MapNetwork::stations
  int b = 0;
  uint8_t status = 0;
  std::string stand;  // YYMM as stored
  int32_t baud = 0;
  uint8_t weight = 0;
  std::optional<double> lengthKm;  // nullopt when not determinable
};

struct MapRoute {
  std::vector<int> stations;  // indices into MapNetwork::stations, start first; empty: no route
  std::string report;         // the console text of the route report
};

struct MapNetwork {
  std::vector<MapStation> stations;  // one per call, in station-index order
  std::vector<MapLink> links;        // one per connection
};

// "MM/YY" from a stored YYMM date, or an empty text when the date is blank.
std::string DateText(const std::string& stand);
// Status words without their brackets or padding: "in Betrieb" ..., empty for none.
std::string StationStatusText(uint8_t code);
std::string LinkStatusText(uint8_t code);
// A well-formed locator: two letters A..R, two digits, two letters A..X (either case).
bool IsWellFormedLocator(const std::string& locator);

}  // namespace hop
