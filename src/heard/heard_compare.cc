#include "heard/heard_compare.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "common/console.h"
#include "common/program_exit.h"
#include "heard/heard_dates.h"

namespace hop {

namespace {

std::string PairKey(std::string_view a, std::string_view b) {
  std::string key;
  key.reserve(a.size() + b.size() + 1);
  key.append(a).append(1, ' ').append(b);
  return key;
}

// A set of pair keys that a pair of views can be looked up in without a string of its own.
// FNV-1a: keys of a dozen bytes, looked up for every row of a large database.
struct KeyHash {
  using is_transparent = void;
  size_t operator()(std::string_view key) const {
    uint64_t h = 14695981039346656037ull;
    for (char c : key) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return static_cast<size_t>(h);
  }
};
using PairSet = std::unordered_set<std::string, KeyHash, std::equal_to<>>;

// PairKey(a, b) in `key`, for a lookup; empty for calls longer than any call stored.
std::string_view PairView(char (&key)[32], std::string_view a, std::string_view b) {
  if (a.size() + b.size() + 1 > sizeof key) return {};
  a.copy(key, a.size());
  key[a.size()] = ' ';
  b.copy(key + a.size() + 1, b.size());
  return std::string_view(key, a.size() + b.size() + 1);
}

bool HasPair(const PairSet& set, std::string_view a, std::string_view b) {
  char key[32];
  return set.find(PairView(key, a, b)) != set.end();
}

}  // namespace

int HeardComparison::NewNodes() const {
  return static_cast<int>(std::count_if(newCalls.begin(), newCalls.end(),
                                        [](const UnlistedCall& c) { return c.node; }));
}

HeardComparison CompareHeard(const ListedNetwork& lists, HeardDatabase heard, int64_t now,
                             int days) {
  HeardComparison c;
  c.now = now;
  c.days = days;
  c.since = now - static_cast<int64_t>(days) * kSecondsPerDay;
  TellSources& s = c.sources;
  s.entries = lists.entries;
  s.connections = static_cast<int>(lists.connections.size());
  s.orderWarnings = lists.orderWarnings;
  s.heardStations = heard.stationRows;
  s.heardLinks = heard.linkRows;
  s.skippedRows = heard.skippedRows;
  s.tally = heard.tally;
  s.firstHeard = heard.firstHeard;
  s.lastHeard = heard.lastHeard;
  // Rows the reader left out are unlisted and older than the period (CompareWithLists).
  c.olderLinks = static_cast<int>(heard.droppedLinks);
  c.olderCalls = static_cast<int>(heard.droppedStations);

  std::unordered_map<std::string_view, const HeardStation*> stationOf;
  for (const HeardStation& h : heard.stations) stationOf[h.call] = &h;
  auto broadcasts = [&](const std::string& call) {
    auto it = stationOf.find(call);
    return it != stationOf.end() && it->second->lastNodes.has_value();
  };
  // Each heard link is a listed one, or new within the period, or older and only counted.
  std::unordered_map<std::string, size_t, KeyHash, std::equal_to<>> listedAt;
  for (size_t i = 0; i < lists.connections.size(); ++i)
    listedAt.emplace(PairKey(lists.connections[i].callA, lists.connections[i].callB), i);
  std::vector<HeardLink*> heardOf(lists.connections.size(), nullptr);
  std::vector<HeardLink*> fresh;
  std::unordered_set<std::string_view> freshEnds;
  for (HeardLink& l : heard.links) {
    char key[32];
    auto it = listedAt.find(PairView(key, l.callA, l.callB));
    if (it != listedAt.end()) {
      heardOf[it->second] = &l;
    } else if (l.lastHeard >= c.since) {
      fresh.push_back(&l);
      freshEnds.insert(l.callA);
      freshEnds.insert(l.callB);
    } else {
      ++c.olderLinks;
    }
  }
  for (size_t i = 0; i < lists.connections.size(); ++i) {
    const ListedConnection& l = lists.connections[i];
    const HeardLink* h = heardOf[i];
    if (h && h->lastHeard >= c.since) {
      c.confirmed.push_back({l, *h});
    } else if (broadcasts(l.callA) && broadcasts(l.callB)) {
      c.quiet.push_back({l, h ? std::optional<int64_t>(h->lastHeard) : std::optional<int64_t>()});
    } else {
      c.unjudged.push_back(l);
    }
  }
  std::sort(fresh.begin(), fresh.end(), [](const HeardLink* x, const HeardLink* y) {
    return std::tie(x->callA, x->callB) < std::tie(y->callA, y->callB);
  });
  std::vector<UnlistedCall> calls;
  for (HeardStation& h : heard.stations) {
    if (lists.Lists(h.call)) continue;
    if (h.lastHeard < c.since) {
      ++c.olderCalls;
      continue;
    }
    bool node = h.lastNodes.has_value() || h.alias.has_value() || h.frames == 0 ||
                freshEnds.count(h.call) > 0;
    std::vector<std::string> same = lists.SameBaseCall(h.call);
    calls.push_back({std::move(h), node, std::move(same)});
  }
  std::sort(calls.begin(), calls.end(), [](const UnlistedCall& x, const UnlistedCall& y) {
    return x.heard.call < y.heard.call;
  });
  c.newCalls = std::move(calls);
  c.newLinks.reserve(fresh.size());
  for (HeardLink* l : fresh) {
    bool aListed = lists.Lists(l->callA), bListed = lists.Lists(l->callB);
    c.newLinks.push_back({std::move(*l), aListed, bListed});
  }
  return c;
}

HeardComparison CompareWithLists(const DataFiles& files, const std::string& dbPath, int64_t now,
                                 int days, std::string_view program) {
  ConsoleCharset local = ConsoleCharset::FromEnvironment();
  std::string database = local.ToCp437(dbPath);
  HeardDatabase heard;
  ListedNetwork lists;
  try {
    lists = ReadListedNetwork(files);
    // Of the database only what the comparison names: listed calls and links, and what was heard
    // within the period; the rest is counted.
    const int64_t since = now - static_cast<int64_t>(days) * kSecondsPerDay;
    PairSet listedPairs;
    for (const ListedConnection& l : lists.connections)
      listedPairs.insert(PairKey(l.callA, l.callB));
    HeardKeep keep;
    keep.station = [&](std::string_view call, int64_t last) {
      return last >= since || lists.Lists(call);
    };
    keep.link = [&](std::string_view a, std::string_view b, int64_t last) {
      return last >= since || HasPair(listedPairs, a, b);
    };
    heard = ReadHeardDatabase(dbPath, database, keep);
  } catch (RuntimeError&) {
    throw;
  } catch (ProgramExit& e) {
    if (!e.message.empty()) e.message = std::string(program) + ": " + e.message;
    throw;
  }
  HeardComparison c = CompareHeard(lists, std::move(heard), now, days);
  c.sources.database = database;
  c.sources.stationList = local.ToCp437(files.StationFileName);
  c.sources.linkList = local.ToCp437(files.LinkFileName);
  return c;
}

}  // namespace hop
