// The network's weak points: in the undirected graph of stations (one node per call) and
// connections, the connected parts, the articulation points (stations whose loss splits their
// part) and the bridges (connections whose loss splits it), found in one depth-first search in
// time linear in stations plus connections.
#pragma once
#include <string>
#include <vector>

#include "map/network_model.h"

namespace hop {

struct CriticalStation {
  int station = 0;  // index into MapNetwork::stations
  int cutOff = 0;   // stations its loss separates from the largest rest of its part
};

struct Bridge {
  int link = 0;    // index into MapNetwork::links
  int cutOff = 0;  // stations on the smaller side
};

struct WeakPoints {
  // Parts numbered from 0, largest first (ties: the part whose first station comes first).
  std::vector<int> componentOf;               // per station
  std::vector<std::vector<int>> components;   // the stations of each part, in station order
  std::vector<bool> critical;                 // per station
  std::vector<bool> bridge;                   // per link
  std::vector<CriticalStation> criticalList;  // most stations cut off first, then by call
  std::vector<Bridge> bridgeList;             // the same order
};

// Parallel connections between two stations are no bridges; a station's links to itself are
// none of the graph's edges.
WeakPoints FindWeakPoints(const MapNetwork& network);

// The weak points as German text, code page 437, lines ended by "\n".
std::string WeakPointsText(const MapNetwork& network, const WeakPoints& weak);

}  // namespace hop
