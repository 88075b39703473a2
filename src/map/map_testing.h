// Helpers for the map's in-process tests: a station of a hand-made network.
#pragma once
#include <cstdint>
#include <string>

#include "map/network_model.h"

namespace hop::test {

// A station with a position (and a locator), of status 0.
inline MapStation Station(const std::string& call, double lon, double lat, uint8_t type) {
  MapStation s;
  s.call = call;
  s.type = type;
  s.status = 0;
  s.hasPosition = true;
  s.lon = lon;
  s.lat = lat;
  s.locator = "JN48QM";
  return s;
}

}  // namespace hop::test
