// What the frames of one batch add to the heard database, gathered in memory before the
// batch is written in one transaction: per call and per link one row of changes, and the
// counters. A batch ends at kBatchFrames frames or kBatchRows rows, so it stays small whatever
// is heard; the writer also ends one a second after its first frame.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "heard/ax25_frame.h"
#include "heard/nodes_broadcast.h"

namespace hop {

inline constexpr size_t kBatchFrames = 20000;
inline constexpr size_t kBatchRows = 16384;
inline constexpr int64_t kBatchMs = 1000;

// The counters of the tally table, by their kind names.
enum class Tally {
  kFrames,          // AX.25 frames taken (their source is on the air)
  kBadFrames,       // frames whose address field is not a valid one, or too short: skipped
  kNodesFrames,     // NODES broadcasts taken (signature and whole alias)
  kNodesEntries,    // entries of those taken
  kDamagedFrames,   // frames to NODES with PID CF that are damaged (in part or whole)
  kDamagedEntries,  // entries not taken for damage (an entry cut short counts as one)
  kPolls,           // nodes polls (0xFE)
  kBadAliases,      // aliases with a byte outside printable ASCII: not taken
  kKissSkipped,     // KISS frames of another port or command
  kKissBad,         // KISS frames with a bad escape or beyond the longest frame: dropped
  kCount
};
inline constexpr size_t kTallyKinds = static_cast<size_t>(Tally::kCount);
std::string_view TallyName(Tally t);

using TallyCounts = std::array<int64_t, kTallyKinds>;

struct StationChange {
  int64_t firstHeard = 0, lastHeard = 0;
  int64_t frames = 0;
  std::optional<std::string> alias;  // the last alias given in the batch
  int64_t aliasTime = 0;             // when it was given
  std::optional<int64_t> lastNodes;  // its own last NODES broadcast in the batch
};

struct LinkChange {
  int64_t firstHeard = 0, lastHeard = 0;
  int quality = 0;  // the last report's
  std::string reporter;
};

// A link's key: the two calls in byte order.
struct LinkKey {
  std::string a, b;
  bool operator==(const LinkKey&) const = default;
};
struct LinkKeyHash {
  size_t operator()(const LinkKey& k) const;
};

// The counters one frame adds (kFrames and the NODES counters), as HearFrame counts them.
void TallyFrame(const NodesBroadcast& nodes, TallyCounts& tally);

class HeardBatch {
 public:
  HeardBatch();
  // One frame heard at `when` (Unix seconds), with its NODES content (kind kNone if none).
  void HearFrame(const Ax25Frame& frame, const NodesBroadcast& nodes, int64_t when);
  // A frame skipped whole (kBadFrames, kKissSkipped, kKissBad): counted, nothing else.
  void Skip(Tally kind) {
    ++tally_[static_cast<size_t>(kind)];
    ++frames_;
  }

  size_t frames() const { return frames_; }
  size_t rows() const { return stations_.size() + links_.size(); }
  bool Full() const { return frames_ >= kBatchFrames || rows() >= kBatchRows; }
  bool Empty() const;
  void Clear();

  const std::unordered_map<std::string, StationChange>& stations() const { return stations_; }
  const std::unordered_map<LinkKey, LinkChange, LinkKeyHash>& links() const { return links_; }
  const TallyCounts& tally() const { return tally_; }

 private:
  StationChange& Seen(const std::string& call, int64_t when);
  void GiveAlias(StationChange& s, const NodesAlias& alias, int64_t when);

  std::unordered_map<std::string, StationChange> stations_;
  std::unordered_map<LinkKey, LinkChange, LinkKeyHash> links_;
  TallyCounts tally_{};
  size_t frames_ = 0;  // frames heard or skipped
};

}  // namespace hop
