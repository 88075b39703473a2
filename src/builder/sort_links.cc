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
  // swapped with the record at i. That key is the i-th of the part's keys in ascending order;
  // its first record from i on is the first of its key's places, since every place before i is
  // done. So it is enough to keep, per key, the set of its places: the one taken leaves it, and
  // the record at i, which moves to the place of the one taken, changes places in its own set.
  // The sets are bits, one word for every 64 places; no step depends on a key in a branch.
  void SortSmallPart(int lo, int hi) {
    out_.Write(".");
    if (hi <= lo) return;
    const int n = hi - lo + 1;
    Item* part = items_.data() + lo;
    const size_t words = static_cast<size_t>(n + 63) / 64;
    if (!GroupPlacesByKey(part, n, words)) return SortBySelection(part, n);
    for (int i = 0; i < n - 1; ++i) {
      const size_t at = static_cast<size_t>(i);
      uint64_t* places = &bits_[turn_[at] * words];
      size_t w = at / 64;
      while (places[w] == 0) ++w;
      const size_t m = w * 64 + static_cast<size_t>(__builtin_ctzll(places[w]));
      places[w] &= places[w] - 1;
      // The record at i goes to m (where it stays when m is i: both changes undo each other).
      uint64_t* moved = &bits_[runOf_[at] * words];
      moved[at / 64] ^= uint64_t{1} << (at % 64);
      moved[m / 64] ^= uint64_t{1} << (m % 64);
      std::swap(runOf_[at], runOf_[m]);
      std::swap(part[at], part[m]);
    }
  }

  // The runs of the part, one per key in ascending order of the keys: runOf_ the run of each
  // place, turn_ the run whose record comes to each place, bits_ the places of each run. The
  // runs are the keys of the range by counting when the keys lie close together (as the
  // partition leaves them; empty runs included), else the keys found, sorted. False when the
  // sets would take too much memory (a part that no list gives); the part is then sorted by
  // the plain steps.
  bool GroupPlacesByKey(const Item* part, int n, size_t words) {
    runOf_.resize(static_cast<size_t>(n));
    turn_.resize(static_cast<size_t>(n));
    int low = part[0].key, high = part[0].key;
    for (int k = 1; k < n; ++k) {
      low = std::min<int>(low, part[k].key);
      high = std::max<int>(high, part[k].key);
    }
    size_t runs;
    if (high - low <= 4 * n) {
      runs = static_cast<size_t>(high - low + 1);
      counts_.assign(runs, 0);
      for (int k = 0; k < n; ++k) {
        runOf_[static_cast<size_t>(k)] = static_cast<uint16_t>(part[k].key - low);
        ++counts_[runOf_[static_cast<size_t>(k)]];
      }
    } else {
      keys_.resize(static_cast<size_t>(n));
      for (int k = 0; k < n; ++k) keys_[static_cast<size_t>(k)] = part[k].key;
      std::sort(keys_.begin(), keys_.end());
      keys_.erase(std::unique(keys_.begin(), keys_.end()), keys_.end());
      runs = keys_.size();
      counts_.assign(runs, 0);
      for (int k = 0; k < n; ++k) {
        auto run = std::lower_bound(keys_.begin(), keys_.end(), part[k].key) - keys_.begin();
        runOf_[static_cast<size_t>(k)] = static_cast<uint16_t>(run);
        ++counts_[static_cast<size_t>(run)];
      }
    }
    if (runs * words > kMaxPlaceWords) return false;
    // Run r takes the places from the sum of the counts before it on: the run of a place is the
    // number of runs that end at or before it.
    ends_.assign(static_cast<size_t>(n) + 1, 0);
    size_t end = 0;
    for (size_t r = 0; r + 1 < runs; ++r) ++ends_[end += static_cast<size_t>(counts_[r])];
    uint16_t run = 0;
    for (size_t k = 0; k < static_cast<size_t>(n); ++k) turn_[k] = run += ends_[k];
    bits_.assign(runs * words, 0);
    for (size_t k = 0; k < static_cast<size_t>(n); ++k)
      bits_[runOf_[k] * words + k / 64] |= uint64_t{1} << (k % 64);
    return true;
  }

  // The steps themselves.
  static void SortBySelection(Item* part, int n) {
    for (int i = 0; i < n - 1; ++i) {
      int m = i;
      for (int j = i + 1; j < n; ++j)
        if (part[m].key > part[j].key) m = j;
      std::swap(part[i], part[m]);
    }
  }

  static constexpr size_t kMaxPlaceWords = size_t{1} << 20;

  OutputSink& out_;
  std::vector<Item>& items_;
  std::vector<uint16_t> bigs_, smalls_;
  std::vector<uint16_t> runOf_, turn_;
  std::vector<int16_t> keys_;
  std::vector<int> counts_;
  std::vector<uint16_t> ends_;
  std::vector<uint64_t> bits_;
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
