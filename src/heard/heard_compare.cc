#include "heard/heard_compare.h"

#include <algorithm>
#include <optional>
#include <tuple>

#include "common/console.h"
#include "common/program_exit.h"
#include "heard/heard_dates.h"

namespace hop {

namespace {

// Whether a listed call sent NODES itself: as the reader found it, or from the call's row. A
// call that is not listed (no listed connection names one: its ends are listed) is searched
// among the rows.
class Broadcasters {
 public:
  Broadcasters(const ListedLookup& listed, const HeardDatabase& heard)
      : listed_(listed), heard_(heard), byIndex_(heard.listedSentNodes) {
    byIndex_.resize(listed.network().calls.size(), false);
    for (const HeardStation& h : heard.stations) {
      int at = listed.Call(h.call);
      if (at >= 0 && h.lastNodes) byIndex_[static_cast<size_t>(at)] = true;
    }
  }
  bool operator()(const std::string& call) const {
    int at = listed_.Call(call);
    if (at >= 0) return byIndex_[static_cast<size_t>(at)];
    for (const HeardStation& h : heard_.stations)
      if (h.call == call) return h.lastNodes.has_value();
    return false;
  }

 private:
  const ListedLookup& listed_;
  const HeardDatabase& heard_;
  std::vector<bool> byIndex_;
};

// Sorts rows by the one or two calls that calls(row) gives, compared by their SortKey first.
template <typename Row, typename Calls>
void SortByCalls(std::vector<Row*>& rows, Calls calls) {
  struct Keyed {
    uint64_t a, b;
    Row* row;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(rows.size());
  for (Row* row : rows) {
    const auto& [a, b] = calls(row);
    keyed.push_back({SortKey(a), SortKey(b), row});
  }
  std::sort(keyed.begin(), keyed.end(), [&](const Keyed& x, const Keyed& y) {
    if (x.a != y.a) return x.a < y.a;
    const auto& [xa, xb] = calls(x.row);
    const auto& [ya, yb] = calls(y.row);
    if (int c = xa.compare(ya)) return c < 0;
    if (x.b != y.b) return x.b < y.b;
    return xb < yb;
  });
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = keyed[i].row;
}

// Sets the findings of c from c.lists and c.heard, which `listed` looks up.
void Compare(HeardComparison& c, const ListedLookup& listed, int64_t now, int days) {
  const ListedNetwork& lists = c.lists;
  HeardDatabase& heard = c.heard;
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

  Broadcasters broadcasts(listed, heard);
  // Each heard link is a listed one, or new within the period, or older and only counted.
  std::vector<HeardLink*> heardOf(lists.connections.size(), nullptr);
  // Room for them all at once: what is not filled is never touched.
  c.confirmed.reserve(lists.connections.size());
  c.quiet.reserve(lists.connections.size());
  c.unjudged.reserve(lists.connections.size());
  std::vector<HeardLink*> fresh;
  for (HeardLink& l : heard.links) {
    // The reader looked it up when it had a lookup.
    int at = heard.listedSentNodes.empty() ? listed.Connection(l.callA, l.callB) : l.listed;
    if (at >= 0) {
      heardOf[static_cast<size_t>(at)] = &l;
    } else if (l.lastHeard >= c.since) {
      fresh.push_back(&l);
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
  SortByCalls(fresh, [](const HeardLink* l) {
    return std::pair<std::string_view, std::string_view>(l->callA, l->callB);
  });
  std::vector<HeardStation*> unlisted;
  for (HeardStation& h : heard.stations) {
    if (listed.Call(h.call) >= 0) continue;
    if (h.lastHeard < c.since)
      ++c.olderCalls;
    else
      unlisted.push_back(&h);
  }
  auto byCall = [](const HeardStation* x, std::string_view call) { return x->call < call; };
  SortByCalls(unlisted, [](const HeardStation* h) {
    return std::pair<std::string_view, std::string_view>(h->call, {});
  });
  // The unlisted ends of new links are nodes.
  std::vector<bool> endOfFresh(unlisted.size(), false);
  for (const HeardLink* l : fresh)
    for (std::string_view end : {std::string_view(l->callA), std::string_view(l->callB)}) {
      auto it = std::lower_bound(unlisted.begin(), unlisted.end(), end, byCall);
      if (it != unlisted.end() && (*it)->call == end)
        endOfFresh[static_cast<size_t>(it - unlisted.begin())] = true;
    }
  c.newCalls.reserve(unlisted.size());
  for (size_t i = 0; i < unlisted.size(); ++i) {
    const HeardStation& h = *unlisted[i];
    bool node = h.lastNodes.has_value() || h.alias.has_value() || h.frames == 0 || endOfFresh[i];
    c.newCalls.push_back({h, node, lists.SameBaseCall(h.call)});
  }
  c.newLinks.reserve(fresh.size());
  for (HeardLink* l : fresh) {
    bool aListed = listed.Call(l->callA) >= 0, bListed = listed.Call(l->callB) >= 0;
    c.newLinks.push_back({*l, aListed, bListed});
  }
}

}  // namespace

int HeardComparison::NewNodes() const {
  return static_cast<int>(std::count_if(newCalls.begin(), newCalls.end(),
                                        [](const UnlistedCall& c) { return c.node; }));
}

HeardComparison CompareHeard(ListedNetwork lists, HeardDatabase heard, int64_t now, int days) {
  HeardComparison c;
  c.lists = std::move(lists);
  c.heard = std::move(heard);
  Compare(c, ListedLookup(c.lists), now, days);
  return c;
}

HeardComparison CompareWithLists(const DataFiles& files, const std::string& dbPath, int64_t now,
                                 int days, std::string_view program, ListedFrom from) {
  ConsoleCharset local = ConsoleCharset::FromEnvironment();
  std::string database = local.ToCp437(dbPath);
  HeardComparison c;
  std::optional<ListedLookup> listed;
  try {
    c.lists = ReadListedNetwork(files, from);
    listed.emplace(c.lists);
    // Of the database only what the comparison names: listed calls and links, and what was heard
    // within the period; the rest is counted.
    c.heard = ReadHeardDatabase(dbPath, database,
                                {&*listed, now - static_cast<int64_t>(days) * kSecondsPerDay});
  } catch (RuntimeError&) {
    throw;
  } catch (ProgramExit& e) {
    if (!e.message.empty()) e.message = std::string(program) + ": " + e.message;
    throw;
  }
  Compare(c, *listed, now, days);
  c.sources.database = database;
  c.sources.stationList = local.ToCp437(files.StationFileName);
  c.sources.linkList = local.ToCp437(files.LinkFileName);
  return c;
}

}  // namespace hop
