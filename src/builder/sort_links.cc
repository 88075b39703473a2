#include "builder/sort_links.h"

#include <cmath>
#include <utility>

namespace hop {
namespace {

constexpr int kSmallPart = 200;  // hi - lo at most 200: 201 records or fewer

void SortSmallPart(BuilderTables& t, int lo, int hi) {
  t.out.Write(".");
  if (hi <= lo) return;
  // The keys side by side, so that the comparisons do not walk the records; every swap is made
  // on both.
  std::vector<LinkRecord>& links = t.links;
  std::vector<int16_t> keys(static_cast<size_t>(hi - lo + 1));
  for (int i = lo; i <= hi; ++i) keys[static_cast<size_t>(i - lo)] = links[i].From;
  for (int i = 0; i < hi - lo; ++i) {
    int m = i;
    for (int j = i + 1; j <= hi - lo; ++j)
      if (keys[m] > keys[j]) m = j;
    std::swap(keys[i], keys[m]);
    std::swap(links[lo + i], links[lo + m]);
  }
}

}  // namespace

void SortLinks(BuilderTables& t, int lo, int hi, int keyLow, int keyHigh) {
  if (hi - lo <= kSmallPart) {
    SortSmallPart(t, lo, hi);
    return;
  }
  std::vector<LinkRecord>& links = t.links;
  int p = static_cast<int>(std::floor((keyLow + keyHigh) / 2.0 + 0.5));
  int i = lo, j = hi;
  do {
    while (i <= hi && links[i].From < p) ++i;
    while (j >= lo && links[j].From >= p) --j;
    if (i < j) {
      std::swap(links[i], links[j]);
      ++i;
      --j;
    }
  } while (i < j);
  if (j > lo) {
    if (j == hi && p == keyHigh)
      SortSmallPart(t, lo, j);
    else
      SortLinks(t, lo, j, keyLow, p);
  }
  if (hi > i) {
    if (i == lo && p == keyLow)
      SortSmallPart(t, i, hi);
    else
      SortLinks(t, i, hi, p, keyHigh);
  }
}

}  // namespace hop
