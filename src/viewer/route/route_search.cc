// FindRoute: Dijkstra's method over the link table. The open list is an unsorted list with
// insertion at its head, from which the cheapest station is taken, the one nearest the head
// among equal costs. Nearest the head means entered last, so the open stations are kept in a
// binary heap ordered by cost and then by latest entry: it selects exactly the station the
// list walk selects, without walking the whole list for every station.
#include "viewer/route/route_search.h"

#include <algorithm>

namespace hop {
namespace {

constexpr int kUnreached = 9999;

bool IsRelayingType(uint8_t type) { return type == 0 || type == 2 || type == 3 || type == 6; }

bool IsBlocked(const NotViaList& notVia, int from, int to) {
  int last = std::min<int>(notVia.EntryCount, kNotViaEntries);
  for (int j = 3; j <= last; ++j) {
    if (to == notVia.ExcludedStation[j]) return true;
    if (from == notVia.LinkEndA[j] && to == notVia.LinkEndB[j]) return true;
    if (from == notVia.LinkEndB[j] && to == notVia.LinkEndA[j]) return true;
  }
  return false;
}

// The open list: heap places 1..size of the table's `heap` fields.
class OpenList {
 public:
  explicit OpenList(std::vector<RouteSearchEntry>& table) : t_(table) {}

  bool empty() const { return size_ == 0; }

  // A station reached for the first time enters the list.
  void Enter(int s) {
    t_[s].entered = static_cast<int16_t>(++entries_);
    ++size_;
    Put(size_, s);
    Raise(size_);
  }
  // A station in the list got a smaller cost.
  void Lowered(int s) { Raise(t_[s].heapPlace); }

  int TakeFirst() {
    int first = t_[1].heap;
    t_[first].heapPlace = 0;
    int last = t_[size_].heap;
    --size_;
    if (size_ > 0) {
      Put(1, last);
      Lower(1);
    }
    return first;
  }

  // The start counts as entered, so it never enters the list.
  void MarkStart(int s) { t_[s].entered = -1; }

 private:
  // a is taken before b: cheaper, or as cheap and entered later (nearer the list's head).
  bool Before(int a, int b) const {
    return t_[a].cost != t_[b].cost ? t_[a].cost < t_[b].cost : t_[a].entered > t_[b].entered;
  }
  void Put(int place, int s) {
    t_[place].heap = static_cast<int16_t>(s);
    t_[s].heapPlace = static_cast<int16_t>(place);
  }
  void Raise(int place) {
    int s = t_[place].heap;
    while (place > 1 && Before(s, t_[place / 2].heap)) {
      Put(place, t_[place / 2].heap);
      place /= 2;
    }
    Put(place, s);
  }
  void Lower(int place) {
    int s = t_[place].heap;
    while (2 * place <= size_) {
      int child = 2 * place;
      if (child < size_ && Before(t_[child + 1].heap, t_[child].heap)) ++child;
      if (!Before(t_[child].heap, s)) break;
      Put(place, t_[child].heap);
      place = child;
    }
    Put(place, s);
  }

  std::vector<RouteSearchEntry>& t_;
  int size_ = 0;
  int entries_ = 0;
};

void PrepareTable(Viewer& v, int stations, int links) {
  std::vector<RouteSearchEntry>& table = v.routeSearch;
  // assign() keeps the capacity, so after the first search of a load nothing is allocated.
  table.assign(static_cast<size_t>(stations) + 1, RouteSearchEntry{kUnreached, 0, 0, 0, 0, 0});
  int previousFrom = 0;
  for (int p = 1; p <= links; ++p) {
    int from = v.fast.LinkTable[p].From;
    if (from != previousFrom && from >= 1 && from <= stations) {
      table[from].firstLink = static_cast<int16_t>(p);
    }
    previousFrom = from;
  }
}

// Offers every usable link of `current` to its far end.
void ExamineLinks(Viewer& v, OpenList& open, int current, int destination, int stations,
                  int links) {
  std::vector<RouteSearchEntry>& table = v.routeSearch;
  int first = table[current].firstLink;
  if (first == 0) return;
  for (int p = first; p <= links && v.fast.LinkTable[p].From == current; ++p) {
    const LinkRecord& link = v.fast.LinkTable[p];
    int to = link.To;
    if (to < 1 || to > stations) continue;
    bool blocked = IsBlocked(v.route.NotVia, current, to) ||
                   (to != destination && !IsRelayingType(link.ToType));
    int candidate = blocked ? kUnreached : link.Weight + table[current].cost;
    if (candidate >= table[to].cost) continue;
    table[to].cost = static_cast<int16_t>(candidate);
    table[to].predecessor = static_cast<int16_t>(current);
    if (table[to].entered == 0) {
      open.Enter(to);
    } else if (table[to].heapPlace != 0) {
      open.Lowered(to);
    }
  }
}

void SetPath(Viewer& v, int start, int destination, int stations) {
  const std::vector<RouteSearchEntry>& table = v.routeSearch;
  int count = 1;
  for (int s = destination; s != start; s = table[s].predecessor) {
    if (count > stations || s < 1 || s > stations) {  // a broken chain; cannot happen
      v.result.RouteLength = kNoRoute;
      return;
    }
    ++count;
  }
  v.result.RouteLength = static_cast<int16_t>(count);
  v.result.RoutePath.assign(static_cast<size_t>(count) + 1, 0);
  int s = destination;
  for (int k = count; k >= 1; --k, s = table[s].predecessor) {
    v.result.RoutePath[k] = static_cast<int16_t>(s);
  }
}

}  // namespace

int UsableLinkCount(const FastFileTables& fast) {
  int inTable = static_cast<int>(fast.LinkTable.size()) - 1;
  return std::max(0, std::min<int>(fast.LinkCount, inTable));
}

void FindRoute(Viewer& v, int start, int destination) {
  v.result.RouteLength = kNoRoute;
  int stations = std::max<int>(0, v.fast.StationCount);
  if (start < 1 || start > stations || destination < 1 || destination > stations) return;
  int links = UsableLinkCount(v.fast);
  PrepareTable(v, stations, links);
  std::vector<RouteSearchEntry>& table = v.routeSearch;
  OpenList open(table);
  table[start].cost = 0;
  open.MarkStart(start);
  int current = start;
  while (true) {
    ExamineLinks(v, open, current, destination, stations, links);
    if (open.empty()) return;  // no route
    current = open.TakeFirst();
    if (current == destination) break;
  }
  SetPath(v, start, destination, stations);
}

}  // namespace hop
