// How the map draws what it shows: a connection's line by its state, a station's colour and
// symbol by its type, and the colours of the route, the base map, the weak points and the heard
// marks. The SVG map, its legend and the web page's legend draw alike from these.
#pragma once
#include <cstdint>

namespace hop {

struct LinkStyle {
  const char* word;   // legend text
  const char* color;  // stroke
  double width;
  const char* dash;  // stroke-dasharray, empty for a solid line
};
struct StationStyle {
  const char* word;
  const char* color;  // fill of the symbol
};

inline constexpr const char* kRouteColor = "#ff00ff";
inline constexpr const char* kLandColor = "#f3f0e2";
inline constexpr const char* kPlainColor = "#f7f7f0";  // the map without a base map
inline constexpr const char* kSeaColor = "#dbe7f0";
inline constexpr const char* kCriticalColor = "#ff2a00";
inline constexpr const char* kBridgeColor = "#ffb300";
// The marks of what hopheard heard.
inline constexpr const char* kConfirmedColor = "#22c55e";
inline constexpr const char* kQuietColor = "#d0006f";
inline constexpr const char* kNewLinkColor = "#0a6cff";

// Style of a connection by its StatusCode, of a station symbol by its TypeCode.
const LinkStyle& LinkStyleFor(uint8_t status);
const StationStyle& StationStyleFor(uint8_t type);
// The symbol's SVG elements, centred on 0,0.
const char* StationSymbolShape(uint8_t type);

// The tables themselves, by index: LinkStyleIndex (0 to 6) and StationStyleIndex (0 to 7).
extern const LinkStyle kLinkStyles[];
extern const StationStyle kStationStyles[];
extern const char* const kSymbolShapes[];
int LinkStyleIndex(uint8_t status);
int StationStyleIndex(uint8_t type);

}  // namespace hop
