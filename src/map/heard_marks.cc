/*
 * Puts a heard comparison on the map's network by matching calls. Confirmed and quiet links go
 * into a table keyed by their two calls, and each connection of the map is looked up there; one
 * that is not found counts as unjudged. New links and nodes are then filtered by the choice of
 * stations, and the result is stored in the network. Two small functions turn a state into a word
 * to show or a key.
 */
#include "map/heard_marks.h"

#include <map>
#include <unordered_map>

#include "heard/heard_report.h"

namespace hop {

// The index tests come first because -1 stands for an end that is no station of the map.
bool MapHeard::Drawn(const MapHeardLink& l, const std::vector<MapStation>& stations) const {
  return l.a >= 0 && l.b >= 0 && stations[l.a].hasPosition && stations[l.b].hasPosition;
}

std::string HeardStateText(HeardState state) {
  switch (state) {
    case HeardState::kConfirmed:
      return "best\x84tigt";
    case HeardState::kQuiet:
      return "still";
    case HeardState::kUnjudged:
      return "nicht beurteilbar";
    default:
      return "";
  }
}

// Unlike HeardStateText, this has no empty answer: kNotAsked comes out as "unjudged" too.
const char* HeardStateKey(HeardState state) {
  switch (state) {
    case HeardState::kConfirmed:
      return "confirmed";
    case HeardState::kQuiet:
      return "quiet";
    default:
      return "unjudged";
  }
}

// Appends exactly one state and one lastHeard per connection, in the order of n.links, so that
// readers can use the link's index for both.
void MarkHeard(MapNetwork& n, const HeardComparison& c, const StationFilter& filter) {
  MapHeard h;
  h.days = c.days;
  h.since = c.since;
  std::unordered_map<std::string, int> index;
  for (size_t i = 0; i < n.stations.size(); ++i) index[n.stations[i].call] = static_cast<int>(i);
  using Pair = std::pair<std::string, std::string>;
  std::map<Pair, std::pair<HeardState, std::optional<int64_t>>> state;
  for (const ConfirmedLink& l : c.confirmed)
    state[{l.listed.callA, l.listed.callB}] = {HeardState::kConfirmed, l.heard.lastHeard};
  // Entered after the confirmed links, so a pair found in both lists ends up quiet.
  for (const QuietLink& l : c.quiet)
    state[{l.listed.callA, l.listed.callB}] = {HeardState::kQuiet, l.lastHeard};
  for (const MapLink& l : n.links) {
    Pair key{n.stations[l.a].call, n.stations[l.b].call};
    // The table is searched with the smaller call first, whichever way the map holds the link: a
    // link from "B" to "A" is looked up as ("A", "B").
    if (key.second < key.first) std::swap(key.first, key.second);
    auto it = state.find(key);
    HeardState s = it == state.end() ? HeardState::kUnjudged : it->second.first;
    h.state.push_back(s);
    h.lastHeard.push_back(it == state.end() ? std::nullopt : it->second.second);
    // Picks the counter that belongs to the state, so the three counts add up to the number of
    // connections.
    int& count = s == HeardState::kConfirmed ? h.confirmed
                 : s == HeardState::kQuiet   ? h.quiet
                                             : h.unjudged;
    ++count;
  }
  // A call that is no station of the map: shown only when it is a heard node the station list
  // lacks, and the prefix admits it.
  auto unlistedShown = [&](const std::string& call) {
    // rfind from position 0 can match only at the start, which makes it a prefix test; it
    // distinguishes upper and lower case.
    return !filter.region && (!filter.prefix || call.rfind(*filter.prefix, 0) == 0);
  };
  // Sets at to the station's index, or to -1, and tells whether the end may be shown. A listed
  // call that is missing from the map was left out by the filter, so its link is dropped; an
  // unlisted one may stay with -1.
  auto end = [&](const std::string& call, bool listed, int& at) {
    auto it = index.find(call);
    at = it == index.end() ? -1 : it->second;
    return at >= 0 || (!listed && unlistedShown(call));
  };
  for (const NewLink& l : c.newLinks) {
    MapHeardLink m{l.heard.callA, l.heard.callB, -1, -1, l.heard.lastHeard, l.heard.quality};
    if (end(m.callA, l.aListed, m.a) && end(m.callB, l.bListed, m.b))
      h.newLinks.push_back(std::move(m));
  }
  for (const UnlistedCall& u : c.newCalls) {
    if (!u.node || !unlistedShown(u.heard.call)) continue;
    h.newNodes.push_back({u.heard.call, u.heard.alias ? ShownAlias(*u.heard.alias) : "",
                          u.heard.lastHeard, u.heard.lastNodes.has_value()});
  }
  n.heard = std::move(h);
}

}  // namespace hop
