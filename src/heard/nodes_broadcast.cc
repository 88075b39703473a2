/*
 * Turns a received AX.25 frame into the alias and entries of a NODES broadcast, or into the fault
 * that stopped the reading. The checks run in a fixed order: the frame itself, its first byte, the
 * length of the sender's alias, then the entries one after another. Nothing is kept between calls,
 * as all results go into the caller's struct.
 */
#include "heard/nodes_broadcast.h"

namespace hop {
namespace {

NodesFault FaultOf(CallFault f) {
  switch (f) {
    case CallFault::kCharacter:
      return NodesFault::kCall;
    case CallFault::kInnerBlank:
    case CallFault::kEmpty:
      return NodesFault::kBlank;
    case CallFault::kSsid:
      return NodesFault::kSsid;
    case CallFault::kNone:
      break;
  }
  return NodesFault::kNone;
}

}  // namespace

NodesAlias DecodeNodesAlias(std::string_view six) {
  NodesAlias a;
  size_t length = six.size();
  while (length > 0 && six[length - 1] == ' ') --length;
  for (size_t i = 0; i < length; ++i) {
    char c = six[i];
    // Where char is signed, a byte such as 0x84 is negative and fails the first test; where it is
    // unsigned, it fails the second.
    if (c < ' ' || c > '~') {
      a.bad = true;
      return a;
    }
  }
  a.text.assign(six.substr(0, length));
  return a;
}

bool IsNodesFrame(const Ax25Frame& frame) {
  return frame.kind == Ax25Kind::kUI && frame.pid == kNodesPid &&
         frame.destination.call == kNodesDestination;
}

void DecodeNodesBroadcast(const Ax25Frame& frame, NodesBroadcast& out) {
  // All fields are reset before the first return, so a struct used again shows nothing of the
  // previous frame.
  out.kind = NodesKind::kNone;
  out.alias = {};
  out.entries.clear();
  out.damagedEntries = 0;
  out.fault = NodesFault::kNone;
  if (!IsNodesFrame(frame)) return;
  std::string_view info = frame.info;
  // The cast matters where char is signed: 0xFF would be -1 and match no signature. An empty field
  // gives 0, which is neither signature.
  uint8_t first = info.empty() ? 0 : static_cast<uint8_t>(info[0]);
  if (first == kNodesPollSignature) {
    out.kind = NodesKind::kPoll;
    return;
  }
  if (first != kNodesSignature) {
    out.kind = NodesKind::kDamaged;
    out.fault = NodesFault::kSignature;
    return;
  }
  if (info.size() < 1 + kNodesAliasBytes) {
    out.kind = NodesKind::kDamaged;
    out.fault = NodesFault::kAliasCut;
    return;
  }
  out.kind = NodesKind::kBroadcast;
  out.alias = DecodeNodesAlias(info.substr(1, kNodesAliasBytes));
  std::string_view rest = info.substr(1 + kNodesAliasBytes);
  size_t whole = rest.size() / kNodesEntryBytes;
  bool cut = rest.size() % kNodesEntryBytes != 0;
  out.entries.reserve(whole);
  for (size_t i = 0; i < whole; ++i) {
    std::string_view e = rest.substr(i * kNodesEntryBytes, kNodesEntryBytes);
    // Both calls are decoded before the entry is appended, so a fault in either leaves no
    // half-filled entry behind.
    Ax25Call destination, neighbour;
    CallFault f = DecodeCall(e.substr(0, kAx25CallBytes), true, destination);
    if (f == CallFault::kNone)
      f = DecodeCall(e.substr(kAx25CallBytes + kNodesAliasBytes, kAx25CallBytes), true, neighbour);
    if (f != CallFault::kNone) {
      out.fault = FaultOf(f);
      // Three whole entries and a cut tail with a bad call at i = 1 give 3 - 1 + 1 = 3. Returning
      // here keeps this fault from being replaced by kCut.
      out.damagedEntries = whole - i + (cut ? 1 : 0);
      return;
    }
    NodesEntry& entry = out.entries.emplace_back();
    entry.destination = destination.Text();
    // An alias with a bad byte does not stop the entries: this one stays, its alias marked bad.
    entry.alias = DecodeNodesAlias(e.substr(kAx25CallBytes, kNodesAliasBytes));
    entry.neighbour = neighbour.Text();
    entry.quality = static_cast<uint8_t>(e[kNodesEntryBytes - 1]);
  }
  if (cut) {
    out.fault = NodesFault::kCut;
    out.damagedEntries = 1;
  }
}

}  // namespace hop
