/*
 * Finds the connected parts, articulation points and bridges of the station graph and writes them
 * as a report. FindWeakPoints lays the links out as an Adjacency, then starts SearchPart at each
 * station not yet reached; the Search arrays, shared by those runs, carry discovery numbers,
 * subtree sizes and cut-off children, from which flags and lists are filled part by part. Link
 * ends serve as array indices without a check, so they must be valid station indices.
 */
#include "map/weak_points.h"

#include <algorithm>
#include <cstdio>

namespace hop {

namespace {

// Both directions of every connection, grouped by station (compressed rows).
struct Adjacency {
  std::vector<int> start;  // per station, into `to` and `via`; one more at the end
  std::vector<int> to;
  std::vector<int> via;  // the link's index

  // Counts the entries of each row, then places them. The count goes one slot further on so that
  // the running sum turns it into the row's start: links 0-1 and 1-2 give 0,1,2,1 and then
  // 0,1,3,4.
  explicit Adjacency(const MapNetwork& n) : start(n.stations.size() + 1, 0) {
    for (const MapLink& l : n.links)
      if (l.a != l.b) ++start[l.a + 1], ++start[l.b + 1];
    for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    to.resize(start.back());
    via.resize(start.back());
    // A write cursor per row, so that start itself stays unchanged.
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (size_t i = 0; i < n.links.size(); ++i) {
      const MapLink& l = n.links[i];
      // Must leave out the same links as the count above, or the rows would not match their room.
      if (l.a == l.b) continue;
      to[fill[l.a]] = l.b, via[fill[l.a]++] = static_cast<int>(i);
      to[fill[l.b]] = l.a, via[fill[l.b]++] = static_cast<int>(i);
    }
  }
};

struct Search {
  // Per station: disc is -1 until it is reached, low is the smallest disc its subtree holds or
  // touches by a link outside the tree, next is where its scan of the adjacency goes on.
  std::vector<int> disc, low, size, parentLink, next;
  std::vector<int> separated, largestSeparated, sumSeparated;  // children cut off by the node
};

// One part from its root, without recursion: disc/low in the order of discovery, the sizes of
// the search tree's subtrees, and for every node the children that its loss would cut off.
void SearchPart(const Adjacency& g, int root, int& clock, Search& s, std::vector<int>& part) {
  // The stack is the path from the root to the current station, so the entry below the top is the
  // tree parent.
  std::vector<int> stack = {root};
  s.disc[root] = s.low[root] = clock++;
  s.next[root] = g.start[root];
  part.push_back(root);
  while (!stack.empty()) {
    int v = stack.back();
    if (s.next[v] < g.start[v + 1]) {
      int e = s.next[v]++;
      int w = g.to[e];
      // Compared by link, not by station: a second link to the parent is not skipped, lowers
      // low[v] to the parent's disc and so keeps the first from being a bridge.
      if (g.via[e] == s.parentLink[v]) continue;
      if (s.disc[w] < 0) {
        s.disc[w] = s.low[w] = clock++;
        s.parentLink[w] = g.via[e];
        s.next[w] = g.start[w];
        part.push_back(w);
        stack.push_back(w);
      } else {
        // A descendant that was reached earlier has a larger disc and changes nothing here.
        s.low[v] = std::min(s.low[v], s.disc[w]);
      }
      continue;
    }
    stack.pop_back();
    // The root has no parent to pass its size and low on to.
    if (stack.empty()) break;
    int p = stack.back();
    // The children of v were finished before it, so its size and low are final when they go up to
    // p.
    s.size[p] += s.size[v];
    s.low[p] = std::min(s.low[p], s.low[v]);
    // Nothing in v's subtree reaches above p, so all of it hangs on p. For the root this holds
    // with every child, as no disc in the part is smaller than its own.
    if (s.low[v] >= s.disc[p]) {
      ++s.separated[p];
      s.sumSeparated[p] += s.size[v];
      s.largestSeparated[p] = std::max(s.largestSeparated[p], s.size[v]);
    }
  }
}

std::string Plural(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Pads to nine columns; a longer call is kept and pushes the rest to the right, up to the 31
// characters that fit buf.
std::string Padded(const std::string& call) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%-9s", call.c_str());
  return buf;
}

}  // namespace

WeakPoints FindWeakPoints(const MapNetwork& n) {
  const int count = static_cast<int>(n.stations.size());
  Adjacency g(n);
  Search s;
  s.disc.assign(count, -1);
  s.low.assign(count, 0);
  s.size.assign(count, 1);
  s.parentLink.assign(count, -1);
  s.next.assign(count, 0);
  s.separated.assign(count, 0);
  s.largestSeparated.assign(count, 0);
  s.sumSeparated.assign(count, 0);

  WeakPoints w;
  w.componentOf.assign(count, -1);
  w.critical.assign(count, false);
  w.bridge.assign(n.links.size(), false);
  int clock = 0;
  std::vector<std::vector<int>> parts;
  for (int root = 0; root < count; ++root) {
    if (s.disc[root] >= 0) continue;
    std::vector<int> part;
    SearchPart(g, root, clock, s, part);
    const int total = s.size[root];
    for (int v : part) {
      bool isRoot = v == root;
      // The root's children are all cut off from each other; another node's separated
      // children from the rest of the part, which holds at least the root.
      int rest = isRoot ? 0 : total - 1 - s.sumSeparated[v];
      bool splits = isRoot ? s.separated[v] >= 2 : s.separated[v] >= 1;
      if (splits) {
        w.critical[v] = true;
        // Two rings of four joined by the link 2-5, searched from 0: at station 2 the separated
        // child holds 4, rest is 8 - 1 - 4 = 3, and 7 - max(3, 4) = 3 stations are cut off.
        w.criticalList.push_back({v, total - 1 - std::max(rest, s.largestSeparated[v])});
      }
      // No back edge from v's subtree reaches above v: its link to the parent is a bridge.
      if (!isRoot && s.low[v] == s.disc[v]) {
        w.bridge[s.parentLink[v]] = true;
        w.bridgeList.push_back({s.parentLink[v], std::min(s.size[v], total - s.size[v])});
      }
    }
    // Turns discovery order into station order; the sort of the parts relies on front() being the
    // smallest index.
    std::sort(part.begin(), part.end());
    parts.push_back(std::move(part));
  }
  std::stable_sort(parts.begin(), parts.end(),
                   [](const std::vector<int>& a, const std::vector<int>& b) {
                     return a.size() != b.size() ? a.size() > b.size() : a.front() < b.front();
                   });
  // A part's number is its rank after the sort, so it is given only now, and before the move
  // empties parts.
  for (size_t c = 0; c < parts.size(); ++c)
    for (int v : parts[c]) w.componentOf[v] = static_cast<int>(c);
  w.components = std::move(parts);
  std::sort(w.criticalList.begin(), w.criticalList.end(),
            [](const CriticalStation& a, const CriticalStation& b) {
              return a.cutOff != b.cutOff ? a.cutOff > b.cutOff : a.station < b.station;
            });
  // Equal losses go by the end stations as the link stores them; the link index settles what is
  // left, so the order is fully determined.
  std::sort(w.bridgeList.begin(), w.bridgeList.end(), [&](const Bridge& a, const Bridge& b) {
    const MapLink& la = n.links[a.link];
    const MapLink& lb = n.links[b.link];
    if (a.cutOff != b.cutOff) return a.cutOff > b.cutOff;
    if (la.a != lb.a) return la.a < lb.a;
    if (la.b != lb.b) return la.b < lb.b;
    return a.link < b.link;
  });
  return w;
}

std::string WeakPointsText(const MapNetwork& n, const WeakPoints& w) {
  constexpr size_t kCallsListed = 10;  // the calls of a smaller part are named up to this many
  std::string t = "Schwachstellen des Netzes (" +
                  Plural(static_cast<int>(n.stations.size()), "Station", "Stationen") + ", " +
                  Plural(static_cast<int>(n.links.size()), "Verbindung", "Verbindungen") +
                  ")\n\nTeilnetze: " + std::to_string(w.components.size()) + "\n";
  for (size_t c = 0; c < w.components.size(); ++c) {
    const std::vector<int>& part = w.components[c];
    t += "  " + std::to_string(c + 1) + ": " +
         Plural(static_cast<int>(part.size()), "Station", "Stationen");
    // The largest part is shown by its size alone, even when it is small.
    if (c > 0 && part.size() <= kCallsListed) {
      for (size_t k = 0; k < part.size(); ++k)
        t += (k == 0 ? ": " : ", ") + n.stations[part[k]].call;
    }
    t += "\n";
  }
  t += "\n";
  if (w.criticalList.empty()) {
    t += "Keine kritischen Stationen.\n";
  } else {
    t += "Kritische Stationen: " + std::to_string(w.criticalList.size()) +
         " (ihr Ausfall trennt Stationen vom Rest ihres Teilnetzes)\n";
    for (const CriticalStation& c : w.criticalList)
      t += "  " + Padded(n.stations[c.station].call) + " trennt " +
           Plural(c.cutOff, "Station", "Stationen") + " ab\n";
  }
  t += "\n";
  if (w.bridgeList.empty()) {
    t += "Keine Br\x81"
         "cken.\n";
  } else {
    // \x81 is the u umlaut of code page 437. The literal is split because the c after it would be
    // read as a further hex digit.
    t += "Br\x81"
         "cken: " +
         std::to_string(w.bridgeList.size()) +
         " (Verbindungen, deren Ausfall ihr Teilnetz teilt)\n";
    for (const Bridge& b : w.bridgeList) {
      const MapLink& l = n.links[b.link];
      t += "  " + Padded(n.stations[l.a].call) + " - " + Padded(n.stations[l.b].call) + " trennt " +
           Plural(b.cutOff, "Station", "Stationen") + " ab\n";
    }
  }
  return t;
}

}  // namespace hop
