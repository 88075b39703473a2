// Output to the stations' links: data frames of at most `paclen` bytes while fewer than
// kAgwFewFrames are unacknowledged (the TNC is asked); a draining link ends when none is left.
#include <algorithm>

#include "common/monotonic_clock.h"
#include "host/agw_link.h"

namespace hop {

void AgwLink::Send(int id, std::string_view bytes) {
  auto it = links_.find(id);
  if (it == links_.end() || it->second.closing) return;
  it->second.out += bytes;
  Pump(id);
}

size_t AgwLink::Unsent(int id) const {
  auto it = links_.find(id);
  return it == links_.end() ? 0 : it->second.out.size();
}

void AgwLink::Disconnect(int id, bool drain) {
  auto it = links_.find(id);
  if (it == links_.end()) return;
  if (!drain) return Hang(id);
  it->second.closing = true;
  it->second.closeBy = MonotonicMs() + kAgwDrainMs;
  Pump(id);
}

void AgwLink::Hang(int id) {
  Link& l = links_[id];
  Write(AgwFrame{l.port, 'd', 0, o_.call, l.remote, ""});
  links_.erase(id);
}

// Hands the link's output to the TNC while fewer than kAgwFewFrames are unacknowledged, then
// asks how many are; a closing link is disconnected once none is left.
void AgwLink::Pump(int id) {
  Link& l = links_[id];
  if (l.asking || fd_ < 0) return;
  l.askAt = 0;
  if (!l.out.empty() && l.outstanding < kAgwFewFrames) {
    while (!l.out.empty() && l.outstanding < kAgwFewFrames) {
      size_t n = std::min(o_.paclen, l.out.size());
      Write(AgwFrame{l.port, 'D', kAgwPidText, o_.call, l.remote, l.out.substr(0, n)});
      if (fd_ < 0) return;
      l.out.erase(0, n);
      ++l.outstanding;
    }
    return Ask(id);
  }
  if (l.closing && l.out.empty() && l.outstanding == 0) return Hang(id);
  if (!l.out.empty() || l.closing) l.askAt = MonotonicMs() + kAgwAskAgainMs;
}

void AgwLink::Ask(int id) {
  Link& l = links_[id];
  l.asking = true;
  l.askedAt = MonotonicMs();
  l.askAt = 0;
  Write(AgwFrame{l.port, 'Y', 0, o_.call, l.remote, ""});
}

}  // namespace hop
