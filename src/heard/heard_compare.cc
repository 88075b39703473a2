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

std::string PairKey(const std::string& a, const std::string& b) { return a + ' ' + b; }

}  // namespace

int HeardComparison::NewNodes() const {
  return static_cast<int>(std::count_if(newCalls.begin(), newCalls.end(),
                                        [](const UnlistedCall& c) { return c.node; }));
}

HeardComparison CompareHeard(const ListedNetwork& lists, const HeardDatabase& heard, int64_t now,
                             int days) {
  HeardComparison c;
  c.now = now;
  c.days = days;
  c.since = now - static_cast<int64_t>(days) * kSecondsPerDay;
  TellSources& s = c.sources;
  s.entries = lists.entries;
  s.connections = static_cast<int>(lists.connections.size());
  s.orderWarnings = lists.orderWarnings;
  s.heardStations = static_cast<int64_t>(heard.stations.size());
  s.heardLinks = static_cast<int64_t>(heard.links.size());
  s.skippedRows = heard.skippedRows;
  s.tally = heard.tally;

  std::unordered_map<std::string, const HeardStation*> stationOf;
  for (const HeardStation& h : heard.stations) {
    stationOf[h.call] = &h;
    if (!s.firstHeard || h.firstHeard < *s.firstHeard) s.firstHeard = h.firstHeard;
    if (!s.lastHeard || h.lastHeard > *s.lastHeard) s.lastHeard = h.lastHeard;
  }
  auto broadcasts = [&](const std::string& call) {
    auto it = stationOf.find(call);
    return it != stationOf.end() && it->second->lastNodes.has_value();
  };
  std::unordered_map<std::string, const HeardLink*> linkOf;
  std::unordered_set<std::string> linkEnds;
  for (const HeardLink& l : heard.links) {
    linkOf[PairKey(l.callA, l.callB)] = &l;
    linkEnds.insert(l.callA);
    linkEnds.insert(l.callB);
  }

  std::unordered_set<std::string> listedPairs;
  for (const ListedConnection& l : lists.connections) {
    listedPairs.insert(PairKey(l.callA, l.callB));
    auto it = linkOf.find(PairKey(l.callA, l.callB));
    const HeardLink* h = it == linkOf.end() ? nullptr : it->second;
    if (h && h->lastHeard >= c.since) {
      c.confirmed.push_back({l, *h});
    } else if (broadcasts(l.callA) && broadcasts(l.callB)) {
      c.quiet.push_back({l, h ? std::optional<int64_t>(h->lastHeard) : std::optional<int64_t>()});
    } else {
      c.unjudged.push_back(l);
    }
  }
  for (const HeardLink& l : heard.links) {
    if (listedPairs.count(PairKey(l.callA, l.callB))) continue;
    if (l.lastHeard < c.since) {
      ++c.olderLinks;
      continue;
    }
    c.newLinks.push_back({l, lists.Lists(l.callA), lists.Lists(l.callB)});
  }
  for (const HeardStation& h : heard.stations) {
    if (lists.Lists(h.call)) continue;
    if (h.lastHeard < c.since) {
      ++c.olderCalls;
      continue;
    }
    bool node = h.lastNodes.has_value() || h.alias.has_value() || h.frames == 0 ||
                linkEnds.count(h.call) > 0;
    c.newCalls.push_back({h, node, lists.SameBaseCall(h.call)});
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
    heard = ReadHeardDatabase(dbPath, database);
    lists = ReadListedNetwork(files);
  } catch (RuntimeError&) {
    throw;
  } catch (ProgramExit& e) {
    if (!e.message.empty()) e.message = std::string(program) + ": " + e.message;
    throw;
  }
  HeardComparison c = CompareHeard(lists, heard, now, days);
  c.sources.database = database;
  c.sources.stationList = local.ToCp437(files.StationFileName);
  c.sources.linkList = local.ToCp437(files.LinkFileName);
  return c;
}

}  // namespace hop
