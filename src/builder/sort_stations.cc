/*
 * Exchange sort that runs from the last slot down, so each full pass settles one more slot at the
 * front.
 */
#include "builder/sort_stations.h"

#include <utility>

#include "common/find_station.h"

namespace hop {

void SortStations(BuilderTables& t) {
  const int count = t.StationCount;
  int k = count - 1;
  bool exchanged;
  do {
    exchanged = false;
    // Slots before first are settled: with 5 stations, k = 4 gives first = 1 and k = 3 gives 2.
    const int first = count - k;
    for (int i = count - 1; i >= first; --i) {
      size_t lower = static_cast<size_t>(i);
      if (CompareText(t.stations[lower].Call, t.stations[lower + 1].Call) > 0) {
        std::swap(t.stations[lower], t.stations[lower + 1]);
        std::swap(t.texts[lower], t.texts[lower + 1]);
        exchanged = true;
      }
    }
    if (k % 100 == 0) t.out.Write(".");
    --k;
  } while (k != 0 && exchanged);
}

}  // namespace hop
