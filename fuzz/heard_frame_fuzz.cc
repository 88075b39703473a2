// hopheard's frame path fed any bytes as a KISS stream: the unframer gives the same frames
// however the stream is cut, never one beyond kKissMaxFrame; the AX.25 decoder keeps every
// call to A-Z and 0-9 with an SSID up to 15 and the information field inside the frame; the
// NODES decoder accounts for every entry (taken, or counted as damaged); and the batch keeps
// each link once, its calls in order.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "heard/ax25_frame.h"
#include "heard/frame_hearer.h"
#include "heard/heard_batch.h"
#include "heard/kiss_unframer.h"
#include "heard/nodes_broadcast.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

bool GoodCall(const std::string& text) {
  size_t dash = text.find('-');
  std::string call = text.substr(0, dash);
  if (call.empty() || call.size() > 6) return false;
  for (char c : call)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  if (dash == std::string::npos) return true;
  int ssid = std::atoi(text.c_str() + dash + 1);
  return ssid >= 1 && ssid <= 15 && text.substr(dash + 1) == std::to_string(ssid);
}

struct Event {
  hop::KissEvent event;
  std::string frame;
  bool operator==(const Event&) const = default;
};

std::vector<Event> Unframe(std::string_view in, size_t piece) {
  hop::KissUnframer u;
  std::vector<Event> events;
  for (size_t begin = 0; begin < in.size(); begin += piece) {
    std::string_view part = in.substr(begin, piece);
    size_t at = 0;
    for (hop::KissEvent e; (e = u.Next(part, at)) != hop::KissEvent::kNone;) {
      Require(at <= part.size());
      Require(u.frame().size() <= hop::kKissMaxFrame);
      events.push_back({e, e == hop::KissEvent::kFrame ? std::string(u.frame()) : ""});
    }
    Require(at == part.size());
  }
  return events;
}

void CheckFrame(std::string_view bytes) {
  hop::Ax25Frame f;
  if (hop::DecodeAx25Frame(bytes, f) != hop::Ax25Fault::kNone) return;
  Require(GoodCall(f.destination.Text()) && GoodCall(f.source.Text()));
  Require(f.digipeaterCount <= hop::kAx25MaxDigipeaters);
  for (size_t i = 0; i < f.digipeaterCount; ++i) Require(GoodCall(f.digipeaters[i].Text()));
  Require(f.info.data() >= bytes.data() &&
          f.info.data() + f.info.size() <= bytes.data() + bytes.size());
  Require(bytes.size() - f.info.size() == 7 * (2 + f.digipeaterCount) + 1 + (f.pid >= 0 ? 1 : 0));
  hop::NodesBroadcast n;
  hop::DecodeNodesBroadcast(f, n);
  if (n.kind != hop::NodesKind::kBroadcast) {
    Require(n.entries.empty() && n.damagedEntries == 0);
    return;
  }
  size_t rest = f.info.size() - 1 - hop::kNodesAliasBytes;
  size_t slots = rest / hop::kNodesEntryBytes + (rest % hop::kNodesEntryBytes != 0 ? 1 : 0);
  Require(n.entries.size() + n.damagedEntries == slots);
  Require((n.damagedEntries > 0) == (n.fault != hop::NodesFault::kNone));
  for (const hop::NodesEntry& e : n.entries) {
    Require(GoodCall(e.destination) && GoodCall(e.neighbour));
    Require(e.alias.text.size() <= hop::kNodesAliasBytes);
    Require(e.alias.text.empty() || e.alias.text.back() != ' ');
    for (char c : e.alias.text) Require(c >= ' ' && c <= '~');
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  std::vector<Event> whole = Unframe(in, in.size() + 1);
  // However the stream is cut into reads, the same frames.
  for (size_t piece : {size_t{1}, size_t{7}, size_t{64}}) Require(Unframe(in, piece) == whole);
  hop::FrameHearer hearer(0, false, nullptr);
  for (const Event& e : whole) {
    if (e.event == hop::KissEvent::kFrame) CheckFrame(std::string_view(e.frame).substr(1));
    hearer.HearKiss(e.event, e.frame, 1000);
  }
  // The batch and the counters agree, and the links are keyed in order.
  const hop::TallyCounts& t = hearer.total();
  Require(hearer.batch().tally() == t);
  for (const auto& [key, link] : hearer.batch().links()) {
    Require(key.a < key.b && GoodCall(key.a) && GoodCall(key.b));
    Require(link.reporter == key.a || link.reporter == key.b);
  }
  for (const auto& [call, station] : hearer.batch().stations()) Require(GoodCall(call));
  Require(static_cast<int64_t>(hearer.batch().frames()) ==
          t[static_cast<size_t>(hop::Tally::kFrames)] +
              t[static_cast<size_t>(hop::Tally::kBadFrames)] +
              t[static_cast<size_t>(hop::Tally::kKissSkipped)] +
              t[static_cast<size_t>(hop::Tally::kKissBad)]);
  return 0;
}
