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
  // long as the first stands left of the second: so both lists are gathered first, in one pass
  // without a branch that would depend on the keys, and the swaps follow. Returns i and j as
  // the loop leaves them.
  std::pair<int, int> Partition(int lo, int hi, int p) {
    const int n = hi - lo + 1;
    bigs_.resize(static_cast<size_t>(n));
    smalls_.resize(static_cast<size_t>(n));
    const Item* items = items_.data();
    uint16_t* bigEnd = bigs_.data();
    uint16_t* smallEnd = smalls_.data();
    for (int k = lo; k <= hi; ++k) {
      bool big = items[k].key >= p;
      *bigEnd = static_cast<uint16_t>(k);
      *smallEnd = static_cast<uint16_t>(k);
      bigEnd += big;
      smallEnd += !big;
    }
    const int nb = static_cast<int>(bigEnd - bigs_.data());
    const int ns = static_cast<int>(smallEnd - smalls_.data());
    // The t-th big from the left, the t-th small from the right; past the last, the place where
    // the scan stops at the end of the part.
    auto big = [&](int t) { return t < nb ? int{bigs_[static_cast<size_t>(t)]} : hi + 1; };
    auto small = [&](int t) {
      return t < ns ? int{smalls_[static_cast<size_t>(ns - 1 - t)]} : lo - 1;
    };
    int swaps = 0;
    while (swaps < nb && swaps < ns && big(swaps) < small(swaps)) {
      std::swap(items_[big(swaps)], items_[small(swaps)]);
      ++swaps;
    }
    if (swaps == 0) return {big(0), small(0)};
    int i = big(swaps - 1) + 1, j = small(swaps - 1) - 1;
    if (i >= j) return {i, j};
    // One more pair of scans, which meet: i stops at the next key from p on or at the place of
    // the last swapped one, j likewise.
    return {std::min(big(swaps), small(swaps - 1)), std::max(small(swaps), big(swaps - 1))};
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
    GroupPlacesByKey(part, n);
    size_t run = 0;
    for (int i = 0; i < n - 1; ++i) {
      while (head_[run] == end_[run]) ++run;
      int m = places_[static_cast<size_t>(head_[run]++)];
      if (m == i) continue;
      // The record at i was the first of its run; it moves to m, among its run's places.
      uint16_t displaced = runOf_[static_cast<size_t>(i)];
      int k = head_[displaced];
      for (; k + 1 < end_[displaced] && places_[static_cast<size_t>(k + 1)] < m; ++k)
        places_[static_cast<size_t>(k)] = places_[static_cast<size_t>(k + 1)];
      places_[static_cast<size_t>(k)] = static_cast<uint16_t>(m);
      std::swap(runOf_[static_cast<size_t>(i)], runOf_[static_cast<size_t>(m)]);
      std::swap(part[i], part[m]);
    }
  }

  // The places 0..n-1 in runs, one run per key in ascending order of the keys, each run's places
  // in ascending order: places_[head_[r]] to places_[end_[r] - 1] form run r, and runOf_ gives
  // the run of each place. A counting sort when the keys of the part lie close together (as the
  // partition leaves them: a run for every key of the range, empty ones included), else a
  // comparison sort.
  void GroupPlacesByKey(const Item* part, int n) {
    places_.resize(static_cast<size_t>(n));
    runOf_.resize(static_cast<size_t>(n));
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
      return;
    }
    const size_t runs = static_cast<size_t>(high - low + 1);
    head_.assign(runs + 1, 0);
    for (int k = 0; k < n; ++k) ++head_[static_cast<size_t>(part[k].key - low + 1)];
    for (size_t r = 1; r <= runs; ++r) head_[r] += head_[r - 1];
    end_.assign(head_.begin(), head_.end());
    for (int k = 0; k < n; ++k) {
      size_t r = static_cast<size_t>(part[k].key - low);
      places_[static_cast<size_t>(end_[r]++)] = static_cast<uint16_t>(k);
      runOf_[static_cast<size_t>(k)] = static_cast<uint16_t>(r);
    }
  }

  OutputSink& out_;
  std::vector<Item>& items_;
  std::vector<uint16_t> bigs_, smalls_;
  std::vector<uint16_t> places_, runOf_;
  std::vector<int> head_, end_;
};

// Moves the records of slots lo.. so that place k holds the record that stood at lo +
// items[k].slot, following each cycle of the permutation once; a place done is marked by its
// item pointing at itself.
template <typename Record>
void MoveRecords(Record* links, int lo, std::vector<Item>& items) {
  // The records of a cycle lie anywhere in the table: the next ones are fetched ahead.
  constexpr int kAhead = 8;
  auto fetch = [&](size_t k) { __builtin_prefetch(&links[lo + k], 1); };
  for (size_t start = 0; start < items.size(); ++start) {
    if (items[start].slot == start) continue;
    size_t ahead = start;
    for (int j = 0; j < kAhead && items[ahead].slot != start; ++j) fetch(ahead = items[ahead].slot);
    Record held = std::move(links[lo + start]);
    size_t k = start;
    while (items[k].slot != start) {
      if (items[ahead].slot != start) fetch(ahead = items[ahead].slot);
      size_t from = items[k].slot;
      links[lo + k] = std::move(links[lo + from]);
      items[k].slot = static_cast<uint16_t>(k);
      k = from;
    }
    links[lo + k] = std::move(held);
    items[k].slot = static_cast<uint16_t>(k);
  }
}

}  // namespace

void SortLinks(BuilderTables& t, int lo, int hi, int keyLow, int keyHigh) {
  const bool packed = t.form == BuilderTables::Form::kPacked;
  std::vector<Item> items(static_cast<size_t>(std::max(hi - lo + 1, 0)));
  for (size_t k = 0; k < items.size(); ++k) {
    int16_t from = packed ? DecodeInt16(t.packedLinks[lo + k].From) : t.links[lo + k].From;
    items[k] = {from, static_cast<uint16_t>(k)};
  }
  ItemSort sort(t.out, items);
  sort.Sort(0, hi - lo, keyLow, keyHigh);
  if (packed)
    MoveRecords(t.packedLinks.get(), lo, items);
  else
    MoveRecords(t.links.data(), lo, items);
}

}  // namespace hop
