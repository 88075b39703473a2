// Test networks for the route unit tests: stations with types and connections put straight into
// a Viewer's loaded tables, both directions of each connection, in ascending order of From.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "common/cp437.h"
#include "viewer/core/viewer.h"

namespace hop::test {

struct TestLink {
  int a = 0;
  int b = 0;
  int weight = 10;
  int status = 0;
  int baud = 9600;
};

struct TestNet {
  std::vector<int> types;  // [0] unused; station n has types[n]
  std::vector<TestLink> links;
  std::vector<std::string> calls;  // optional; [0] unused, defaults to "S<n>"

  int StationCount() const { return static_cast<int>(types.size()) - 1; }
};

// Fills v.fast as a load would: spare places 0 and count + 1, records by From, and within one
// From in the order of the connections.
inline void LoadTestNet(Viewer& v, const TestNet& net) {
  int n = net.StationCount();
  v.fast = FastFileTables{};
  v.fast.StationCount = static_cast<int16_t>(n);
  v.fast.StationIndex.assign(static_cast<size_t>(n) + 2, StationIndexEntry{"?", 0});
  for (int i = 1; i <= n; ++i) {
    std::string call =
        i < static_cast<int>(net.calls.size()) ? net.calls[i] : "S" + std::to_string(i);
    v.fast.StationIndex[i] = {FitText(call, 9), static_cast<uint32_t>(4 + 48 * (i - 1))};
  }
  std::vector<LinkRecord> records;
  auto add = [&](int from, int to, const TestLink& l) {
    LinkRecord r;
    r.From = static_cast<int16_t>(from);
    r.To = static_cast<int16_t>(to);
    r.ToType = static_cast<uint8_t>(to >= 1 && to <= n ? net.types[to] : 0);
    r.Status = static_cast<uint8_t>(l.status);
    r.Stand = "9901";
    r.Baud = l.baud;
    r.Weight = static_cast<uint8_t>(l.weight);
    records.push_back(r);
  };
  for (const TestLink& l : net.links) {
    add(l.a, l.b, l);
    add(l.b, l.a, l);
  }
  std::stable_sort(records.begin(), records.end(),
                   [](const LinkRecord& x, const LinkRecord& y) { return x.From < y.From; });
  v.fast.LinkCount = static_cast<int16_t>(records.size());
  v.fast.LinkTable.assign(records.size() + 2, LinkRecord{});
  std::copy(records.begin(), records.end(), v.fast.LinkTable.begin() + 1);
  v.fast.loaded = true;
}

// A chain 1 - 2 - ... - n of digipeaters.
inline TestNet ChainNet(const std::vector<int>& weights) {
  TestNet net;
  net.types.assign(weights.size() + 2, 0);
  for (size_t i = 0; i < weights.size(); ++i) {
    net.links.push_back({static_cast<int>(i) + 1, static_cast<int>(i) + 2, weights[i]});
  }
  return net;
}

}  // namespace hop::test
