#include "builder/sort_links.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace hop {
namespace {

constexpr int kSmallPart = 200;  // hi - lo at most 200: 201 records or fewer

// The sort works on the keys and the slots they came from, side by side, and moves the records
// once at the end: every step below is the step on the records, on four bytes instead.
struct Item {
  int16_t key;    // From
  uint16_t slot;  // where the record stood, counted from lo
};

class ItemSort {
 public:
  ItemSort(OutputSink& out, std::vector<Item>& items) : out_(out), items_(items) {}

  void Sort(int lo, int hi, int keyLow, int keyHigh) {
    if (hi - lo <= kSmallPart) return SortSmallPart(lo, hi);
    int p = static_cast<int>(std::floor((keyLow + keyHigh) / 2.0 + 0.5));
    auto [i, j] = Partition(lo, hi, p);
    if (j > lo) {
      if (j == hi && p == keyHigh)
        SortSmallPart(lo, j);
      else
        Sort(lo, j, keyLow, p);
    }
    if (hi > i) {
      if (i == lo && p == keyLow)
        SortSmallPart(i, hi);
      else
        Sort(i, hi, p, keyHigh);
    }
  }

 private:
  // The partition by key value: i moves right past keys below p, j left past keys from p on,
  // the two found are swapped, until i and j meet. The k-th swap is always that of the k-th key
  // from p on, counted from the left, with the k-th key below p, counted from the right, for as
  // long as the first stands left of the second: so both lists are gathered first, without a
  // branch that would depend on the keys, and the swaps follow. Returns i and j as the loop
  // leaves them.
  std::pair<int, int> Partition(int lo, int hi, int p) {
    const int n = hi - lo + 1;
    bigs_.resize(static_cast<size_t>(n));
    smalls_.resize(static_cast<size_t>(n));
    int nb = 0, ns = 0;
    for (int k = lo; k <= hi; ++k) {
      bigs_[static_cast<size_t>(nb)] = k;
      nb += items_[k].key >= p;
    }
    for (int k = hi; k >= lo; --k) {
      smalls_[static_cast<size_t>(ns)] = k;
      ns += items_[k].key < p;
    }
    int swaps = 0;
    while (swaps < nb && swaps < ns && bigs_[swaps] < smalls_[swaps]) {
      std::swap(items_[bigs_[swaps]], items_[smalls_[swaps]]);
      ++swaps;
    }
    auto nextBig = [&](int k) { return k < nb ? bigs_[k] : hi + 1; };
    auto nextSmall = [&](int k) { return k < ns ? smalls_[k] : lo - 1; };
    if (swaps == 0) return {nextBig(0), nextSmall(0)};
    int i = bigs_[swaps - 1] + 1, j = smalls_[swaps - 1] - 1;
    if (i >= j) return {i, j};
    // One more pair of scans, which meet: i stops at the next key from p on or at the place of
    // the last swapped one, j likewise.
    return {std::min(nextBig(swaps), smalls_[swaps - 1]),
            std::max(nextSmall(swaps), bigs_[swaps - 1])};
  }

  // The selection sort: for every position i, the first record of the smallest key from i on is
  // swapped with the record at i. The records of the smallest key keep their order among
  // themselves (none of them moves before its turn); the record at i goes to the place of the
  // one taken. So it is enough to keep, per key, the places of its records in ascending order:
  // the one taken is the first of its key, and the record it displaces, which was the first of
  // its own key, takes its new place in its key's order.
  void SortSmallPart(int lo, int hi) {
    out_.Write(".");
    if (hi <= lo) return;
    const int n = hi - lo + 1;
    Item* part = items_.data() + lo;
    // Places 0..n-1 ordered by key, then by place: each key's places in one run.
    OrderPlacesByKey(part, n);
    // Runs of equal keys: the run of each place, and the first unused and the end of each run.
    runOf_.resize(static_cast<size_t>(n));
    head_.clear();
    end_.clear();
    for (int k = 0; k < n; ++k) {
      if (k == 0 || part[places_[k]].key != part[places_[k - 1]].key) {
        head_.push_back(k);
        end_.push_back(k);
      }
      ++end_.back();
      runOf_[places_[k]] = static_cast<uint16_t>(head_.size() - 1);
    }
    size_t run = 0;
    for (int i = 0; i < n - 1; ++i) {
      while (head_[run] == end_[run]) ++run;
      int m = places_[static_cast<size_t>(head_[run]++)];
      if (m == i) continue;
      // The record at i was the first of its run; it moves to m, among its run's places.
      uint16_t displaced = runOf_[static_cast<size_t>(i)];
      int k = head_[displaced];
      places_[static_cast<size_t>(k)] = static_cast<uint16_t>(m);
      while (k + 1 < end_[displaced] && places_[static_cast<size_t>(k + 1)] < m) {
        std::swap(places_[static_cast<size_t>(k)], places_[static_cast<size_t>(k + 1)]);
        ++k;
      }
      std::swap(runOf_[static_cast<size_t>(i)], runOf_[static_cast<size_t>(m)]);
      std::swap(part[i], part[m]);
    }
  }

  // A counting sort when the keys of the part lie close together (as the partition leaves
  // them), else a comparison sort.
  void OrderPlacesByKey(const Item* part, int n) {
    places_.resize(static_cast<size_t>(n));
    int low = part[0].key, high = part[0].key;
    for (int k = 1; k < n; ++k) {
      low = std::min<int>(low, part[k].key);
      high = std::max<int>(high, part[k].key);
    }
    if (high - low > 4 * n) {
      for (int k = 0; k < n; ++k) places_[k] = static_cast<uint16_t>(k);
      std::sort(places_.begin(), places_.end(), [&](uint16_t a, uint16_t b) {
        return part[a].key != part[b].key ? part[a].key < part[b].key : a < b;
      });
      return;
    }
    counts_.assign(static_cast<size_t>(high - low + 2), 0);
    for (int k = 0; k < n; ++k) ++counts_[static_cast<size_t>(part[k].key - low + 1)];
    for (size_t v = 1; v < counts_.size(); ++v) counts_[v] += counts_[v - 1];
    for (int k = 0; k < n; ++k)
      places_[static_cast<size_t>(counts_[static_cast<size_t>(part[k].key - low)]++)] =
          static_cast<uint16_t>(k);
  }

  OutputSink& out_;
  std::vector<Item>& items_;
  std::vector<int> counts_, bigs_, smalls_;
  std::vector<uint16_t> places_, runOf_;
  std::vector<int> head_, end_;
};

// Moves the records of slots lo.. so that place k holds the record that stood at lo +
// items[k].slot, following each cycle of the permutation once.
void MoveRecords(std::vector<LinkRecord>& links, int lo, const std::vector<Item>& items) {
  // The records of a cycle lie anywhere in the table: the next ones are fetched ahead.
  constexpr int kAhead = 8;
  auto fetch = [&](size_t k) { __builtin_prefetch(&links[lo + k], 1); };
  std::vector<bool> done(items.size(), false);
  for (size_t start = 0; start < items.size(); ++start) {
    if (done[start] || items[start].slot == start) continue;
    size_t ahead = start;
    for (int j = 0; j < kAhead && items[ahead].slot != start; ++j) fetch(ahead = items[ahead].slot);
    LinkRecord held = std::move(links[lo + start]);
    size_t k = start;
    while (items[k].slot != start) {
      if (items[ahead].slot != start) fetch(ahead = items[ahead].slot);
      links[lo + k] = std::move(links[lo + items[k].slot]);
      done[k] = true;
      k = items[k].slot;
    }
    links[lo + k] = std::move(held);
    done[k] = true;
  }
}

}  // namespace

void SortLinks(BuilderTables& t, int lo, int hi, int keyLow, int keyHigh) {
  std::vector<Item> items(static_cast<size_t>(std::max(hi - lo + 1, 0)));
  for (size_t k = 0; k < items.size(); ++k)
    items[k] = {t.links[lo + k].From, static_cast<uint16_t>(k)};
  ItemSort sort(t.out, items);
  sort.Sort(0, hi - lo, keyLow, keyHigh);
  MoveRecords(t.links, lo, items);
}

}  // namespace hop
