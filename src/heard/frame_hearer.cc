/*
 * Turns received frames into counts, batch rows and log lines. HearKiss sorts KISS events and
 * hands the content of a wanted frame to HearAx25, which decodes it and then either only counts it
 * or passes it to the batch. The running totals are kept in both modes and outlast Forget. The
 * decoded frame lives in members that the next frame overwrites.
 */
#include "heard/frame_hearer.h"

namespace hop {
namespace {

const char* FaultText(NodesFault f) {
  switch (f) {
    case NodesFault::kSignature:
      return "no signature";
    case NodesFault::kAliasCut:
      return "the alias cut short";
    case NodesFault::kCall:
      return "a call with a character other than A-Z and 0-9";
    case NodesFault::kBlank:
      return "a call with a blank inside";
    case NodesFault::kSsid:
      return "an SSID beyond 15";
    case NodesFault::kCut:
      return "an entry cut short";
    case NodesFault::kNone:
      break;
  }
  return "";
}

}  // namespace

std::string NodesLogLine(const Ax25Frame& frame, const NodesBroadcast& nodes) {
  std::string from = frame.source.Text();
  switch (nodes.kind) {
    case NodesKind::kPoll:
      return "nodes poll from " + from;
    case NodesKind::kDamaged:
      return "NODES from " + from + " damaged (" + FaultText(nodes.fault) + ")";
    case NodesKind::kBroadcast:
    case NodesKind::kNone:
      break;
  }
  // With two good entries and one cut short the line reads "NODES from QQ1ABC-7 (KNOT): 2 entries,
  // 1 damaged (an entry cut short)".
  std::string line = "NODES from " + from;
  if (!nodes.alias.text.empty()) line += " (" + nodes.alias.text + ")";
  line += ": " + std::to_string(nodes.entries.size()) +
          (nodes.entries.size() == 1 ? " entry" : " entries");
  if (nodes.fault != NodesFault::kNone)
    line +=
        ", " + std::to_string(nodes.damagedEntries) + " damaged (" + FaultText(nodes.fault) + ")";
  return line;
}

// Skipped frames count towards the batch limit too, so a stream of nothing but bad frames still
// fills a batch.
void FrameHearer::Skip(Tally kind) {
  ++total_[static_cast<size_t>(kind)];
  if (decodeOnly_)
    ++pending_;
  else
    batch_.Skip(kind);
}

void FrameHearer::HearKiss(KissEvent event, std::string_view frame, int64_t when) {
  switch (event) {
    case KissEvent::kFrame:
      if (KissUnframer::CommandOf(frame) != kKissDataCommand ||
          KissUnframer::PortOf(frame) != kissPort_)
        return Skip(Tally::kKissSkipped);
      // The first byte carries the port and command tested above and is no part of the AX.25
      // frame.
      return HearAx25(frame.substr(1), when);
    case KissEvent::kBadEscape:
    case KissEvent::kTooLong:
      return Skip(Tally::kKissBad);
    case KissEvent::kEmpty:
    case KissEvent::kNone:
      return;
  }
}

void FrameHearer::HearAx25(std::string_view bytes, int64_t when) {
  if (DecodeAx25Frame(bytes, frame_) != Ax25Fault::kNone) return Skip(Tally::kBadFrames);
  // Works on the frame_ just decoded, so a faulty frame has to return before this.
  DecodeNodesBroadcast(frame_, nodes_);
  TallyFrame(nodes_, total_);
  if (decodeOnly_)
    ++pending_;
  else
    batch_.HearFrame(frame_, nodes_, when);
  if (detail_ && nodes_.kind != NodesKind::kNone) detail_(NodesLogLine(frame_, nodes_));
}

}  // namespace hop
