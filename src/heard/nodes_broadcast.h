// The NODES broadcast of the network's nodes: a UI frame to NODES with PID 0xCF whose
// information field is 0xFF, the sender's alias (6 bytes) and entries of 21 bytes each
// (destination call, its alias, best neighbour, quality). 0xFE first is a nodes poll.
// Damage stops the entries at the first fault: the whole entries before it count, the rest is
// counted as damaged.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "heard/ax25_frame.h"

namespace hop {

inline constexpr int kNodesPid = 0xCF;
inline constexpr uint8_t kNodesSignature = 0xFF;
inline constexpr uint8_t kNodesPollSignature = 0xFE;
inline constexpr size_t kNodesAliasBytes = 6;
inline constexpr size_t kNodesEntryBytes = 21;
inline constexpr std::string_view kNodesDestination = "NODES";

struct NodesAlias {
  std::string text;  // trailing blanks removed; empty: the alias gives none
  bool bad = false;  // a byte outside printable ASCII: not taken (text empty)
};

// Six bytes of an alias.
NodesAlias DecodeNodesAlias(std::string_view six);

struct NodesEntry {
  std::string destination;  // "QQ1ABC", "QQ1ABC-7"
  NodesAlias alias;
  std::string neighbour;
  uint8_t quality = 0;
};

enum class NodesKind {
  kNone,       // not a frame to NODES with PID 0xCF
  kBroadcast,  // signature and whole alias; entries as far as they are whole and sound
  kPoll,       // 0xFE first
  kDamaged,    // to NODES with PID 0xCF, but no signature, or the alias cut
};

enum class NodesFault {
  kNone,
  kSignature,  // the first byte is neither 0xFF nor 0xFE (or there is none)
  kAliasCut,   // fewer than 6 bytes of alias
  kCall,       // a call of an entry with a character other than A-Z and 0-9
  kBlank,      // a call of an entry with a blank inside, or only blanks
  kSsid,       // a call of an entry with an SSID beyond 15
  kCut,        // the field ends inside an entry
};

struct NodesBroadcast {
  NodesKind kind = NodesKind::kNone;
  NodesAlias alias;  // kBroadcast: the sender's own
  std::vector<NodesEntry> entries;
  size_t damagedEntries = 0;  // entries not taken (a cut one counts as one)
  NodesFault fault = NodesFault::kNone;
};

// Whether the frame is one to NODES with PID 0xCF (broadcast, poll or damaged).
bool IsNodesFrame(const Ax25Frame& frame);

// The NODES content of a frame; kind kNone for every other frame.
void DecodeNodesBroadcast(const Ax25Frame& frame, NodesBroadcast& out);

}  // namespace hop
