// FindRoute: Dijkstra's method over the link table. The open list is threaded through the
// per-station table; a newly reached station goes to its head, and among equal costs the
// station nearest the head wins, so the tie-breaks are those of the original list walk.
#include "viewer/route/route_search.h"

#include <algorithm>

namespace hop {
namespace {

constexpr int kUnreached = 9999;
constexpr int16_t kListEnd = -1;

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

void PrepareTable(Viewer& v, int stations, int links) {
  std::vector<RouteSearchEntry>& table = v.routeSearch;
  // assign() keeps the capacity, so after the first search of a load nothing is allocated.
  table.assign(static_cast<size_t>(stations) + 1, RouteSearchEntry{kUnreached, 0, 0, 0});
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
void ExamineLinks(Viewer& v, int current, int destination, int start, int stations, int links) {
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
    if (table[to].listLink == 0) {
      table[to].listLink = table[start].listLink;
      table[start].listLink = static_cast<int16_t>(to);
    }
  }
}

// Takes the cheapest station out of the open list; the first of equal costs from the head.
int SelectNext(std::vector<RouteSearchEntry>& table, int start) {
  int before = start;
  int selected = table[start].listLink;
  int beforeSelected = start;
  for (int s = table[start].listLink; s > 0; before = s, s = table[s].listLink) {
    if (table[s].cost < table[selected].cost) {
      selected = s;
      beforeSelected = before;
    }
  }
  table[beforeSelected].listLink = table[selected].listLink;
  return selected;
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
  table[start].cost = 0;
  table[start].listLink = kListEnd;
  int current = start;
  while (true) {
    ExamineLinks(v, current, destination, start, stations, links);
    if (table[start].listLink < 0) return;  // open list empty: no route
    current = SelectNext(table, start);
    if (current == destination) break;
  }
  SetPath(v, start, destination, stations);
}

}  // namespace hop
