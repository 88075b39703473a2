/*
 * Gathers what frames tell about stations and links into two hash tables and a set of counters.
 * HearFrame counts the frame and notes its sender; for a NODES broadcast it goes on to note the
 * calls named and to link the sender with the destinations it hears directly. Values are merged by
 * the time of each frame, so frames may arrive out of time order.
 */
#include "heard/heard_batch.h"

#include <algorithm>
#include <functional>

namespace hop {

std::string_view TallyName(Tally t) {
  switch (t) {
    case Tally::kFrames:
      return "frames";
    case Tally::kBadFrames:
      return "bad_frames";
    case Tally::kNodesFrames:
      return "nodes_frames";
    case Tally::kNodesEntries:
      return "nodes_entries";
    case Tally::kDamagedFrames:
      return "damaged_frames";
    case Tally::kDamagedEntries:
      return "damaged_entries";
    case Tally::kPolls:
      return "polls";
    case Tally::kBadAliases:
      return "bad_aliases";
    case Tally::kKissSkipped:
      return "kiss_skipped";
    case Tally::kKissBad:
      return "kiss_bad";
    case Tally::kCount:
      break;
  }
  return "";
}

size_t LinkKeyHash::operator()(const LinkKey& k) const {
  size_t h = std::hash<std::string>()(k.a);
  return h ^ (std::hash<std::string>()(k.b) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

// Room for a full batch from the start: its rows are found in short chains, and it never
// grows its tables while frames come in.
HeardBatch::HeardBatch() {
  // Set before reserve, which works out the bucket count from it: 16384 rows at 0.5 need at least
  // 32768 buckets.
  stations_.max_load_factor(0.5);
  links_.max_load_factor(0.5);
  stations_.reserve(kBatchRows);
  links_.reserve(kBatchRows);
}

bool HeardBatch::Empty() const {
  return frames_ == 0 &&
         std::all_of(tally_.begin(), tally_.end(), [](int64_t n) { return n == 0; });
}

void HeardBatch::Clear() {
  stations_.clear();
  links_.clear();
  tally_.fill(0);
  frames_ = 0;
}

// Widens the span of times of a call, adding its row if it is new: heard at 1000 and then at 990
// gives 990 to 1000. The frames count is left to the caller, so a call that was only named in
// broadcasts stays at 0.
StationChange& HeardBatch::Seen(const std::string& call, int64_t when) {
  auto [it, fresh] = stations_.try_emplace(call);
  StationChange& s = it->second;
  if (fresh) {
    s.firstHeard = s.lastHeard = when;
  } else {
    s.firstHeard = std::min(s.firstHeard, when);
    s.lastHeard = std::max(s.lastHeard, when);
  }
  return s;
}

// The alias given latest counts; of two given at the same second, the one heard later.
void HeardBatch::GiveAlias(StationChange& s, const NodesAlias& alias, int64_t when) {
  // aliasTime means something only once an alias is set, hence the test of s.alias before the
  // times are compared.
  if (alias.bad || alias.text.empty() || (s.alias && when < s.aliasTime)) return;
  s.alias = alias.text;
  s.aliasTime = when;
}

void TallyFrame(const NodesBroadcast& nodes, TallyCounts& tally) {
  auto count = [&](Tally t, int64_t n = 1) { tally[static_cast<size_t>(t)] += n; };
  count(Tally::kFrames);
  switch (nodes.kind) {
    case NodesKind::kNone:
      return;
    case NodesKind::kPoll:
      return count(Tally::kPolls);
    case NodesKind::kDamaged:
      return count(Tally::kDamagedFrames);
    case NodesKind::kBroadcast:
      break;
  }
  count(Tally::kNodesFrames);
  count(Tally::kNodesEntries, static_cast<int64_t>(nodes.entries.size()));
  // A broadcast taken in part counts as taken and as damaged: 5 good entries and 1 damaged one add
  // 1 and 5 above, then 1 and 1 here.
  if (nodes.damagedEntries > 0 || nodes.fault != NodesFault::kNone) {
    count(Tally::kDamagedFrames);
    count(Tally::kDamagedEntries, static_cast<int64_t>(nodes.damagedEntries));
  }
  int64_t badAliases = nodes.alias.bad ? 1 : 0;
  for (const NodesEntry& e : nodes.entries) badAliases += e.alias.bad ? 1 : 0;
  count(Tally::kBadAliases, badAliases);
}

void HeardBatch::HearFrame(const Ax25Frame& frame, const NodesBroadcast& nodes, int64_t when) {
  ++frames_;
  TallyFrame(nodes, tally_);
  std::string sender = frame.source.Text();
  Seen(sender, when).frames += 1;
  if (nodes.kind != NodesKind::kBroadcast) return;
  {
    StationChange& s = stations_[sender];
    s.lastNodes = std::max(s.lastNodes.value_or(when), when);
    GiveAlias(s, nodes.alias, when);
  }
  for (const NodesEntry& e : nodes.entries) {
    GiveAlias(Seen(e.destination, when), e.alias, when);
    Seen(e.neighbour, when);
    // The sender hears the destination itself; a node naming itself is no link.
    if (e.neighbour != e.destination || e.destination == sender) continue;
    // Reports from both ends meet in one row: A naming B and B naming A both give the key (A, B).
    LinkKey key =
        sender < e.destination ? LinkKey{sender, e.destination} : LinkKey{e.destination, sender};
    auto [it, fresh] = links_.try_emplace(std::move(key));
    LinkChange& l = it->second;
    if (fresh) l.firstHeard = when;
    l.firstHeard = std::min(l.firstHeard, when);
    // A report older than the newest can only move firstHeard back; at an equal time the one that
    // comes later replaces quality and reporter.
    if (fresh || when >= l.lastHeard) {
      l.lastHeard = when;
      l.quality = e.quality;
      l.reporter = sender;
    }
  }
}

}  // namespace hop
