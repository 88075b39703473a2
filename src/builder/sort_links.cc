#include "builder/sort_links.h"

#include <cmath>
#include <utility>

namespace hop {
namespace {

constexpr int kSmallPart = 200;  // hi - lo at most 200: 201 records or fewer

void SortSmallPart(BuilderTables& t, int lo, int hi) {
  t.out.Write(".");
  std::vector<LinkRecord>& links = t.links;
  for (int i = lo; i <= hi - 1; ++i) {
    int m = i;
    for (int j = i + 1; j <= hi; ++j)
      if (links[m].From > links[j].From) m = j;
    std::swap(links[i], links[m]);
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
