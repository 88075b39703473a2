// The halving search of both programs, with its exact steps and roundings: from a call to the
// number of the first station with that call (0 when absent), and from a station number to the
// first link record of that station.
#pragma once
#include <cmath>
#include <string>
#include <string_view>

#include "common/cp437.h"

namespace hop {

// Rounds to the nearest whole number, halves away from zero.
inline long RoundHalfAway(double x) { return std::lround(x); }

// The search over places 0..n. `compare(i)` compares the entry at place i with the key: < 0
// when the entry is less, 0 when equal, > 0 when greater; it is called only for places 0..n.
// Place 0 never matches. Returns the first matching place or 0.
template <typename Compare>
long HalvingSearch(long n, Compare compare) {
  // n / d rounded (halves upwards) is (2n + d) / (2d) in whole numbers, and n / d < 0.5 is
  // 2n < d; n is a count, never negative.
  long d = 2;
  long p = (n + 1) / 2;
  while (true) {
    int c = compare(p);
    if (c == 0 && p >= 1) {
      while (p - 1 >= 1 && compare(p - 1) == 0) --p;
      return p;
    }
    d *= 2;
    long step = (2 * n + d) / (2 * d);
    if (c < 0) {
      p += step;
    } else {
      p -= step;
    }
    if (2 * n < d) return 0;
    if (p < 0 || p > n) return 0;  // cannot happen with these roundings; kept as a guard
  }
}

// Byte-wise comparison in code page 437; the shorter text is the lesser when it is the
// beginning of the other.
inline int CompareText(std::string_view a, std::string_view b) {
  int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// FindStation over any table of calls: `callAt(i)` gives the Call of place i (0..n). The key is
// upper-cased first.
template <typename CallAt>
long FindStationIn(long n, std::string_view key, CallAt callAt) {
  std::string k = Upcased(key);
  return HalvingSearch(n, [&](long i) { return CompareText(callAt(i), k); });
}

}  // namespace hop
