/*
 * Runs hophost's connection to the TNC and turns its frames into events for the server loop. The
 * phases go from waiting through connecting and registering to registered, and frames about links
 * count only in the last. Frames read are handled in order and change the table of links, while
 * Write() queues what goes out. Any failure leads to Lost(), which empties buffers and links and
 * plans a new attempt, so code that writes must expect the links to be gone afterwards.
 */
#include "host/agw_link.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "common/monotonic_clock.h"

namespace hop {

AgwLink::AgwLink(AgwLinkOptions options) : o_(std::move(options)) {
  // With a paclen of 0, Pump() would cut pieces of no bytes and the output would never shrink.
  o_.paclen = std::max<size_t>(1, o_.paclen);
}

AgwLink::~AgwLink() {
  if (fd_ < 0) return;
  // Stations are told that the host goes; a TNC drops the links of a client that closes
  // without a word, and the stations would wait until they give up.
  if (phase_ == Phase::kRegistered)
    for (const auto& [id, l] : links_)
      tx_ += EncodeAgwFrame(AgwFrame{l.port, 'd', 0, o_.call, l.remote, ""});
  // One attempt without waiting: what the socket does not take now is given up, so that shutdown
  // cannot hang.
  if (!tx_.empty()) send(fd_, tx_.data(), tx_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  close(fd_);
}

void AgwLink::Log(const std::string& text) {
  events_.push_back(AgwEvent{AgwEvent::Kind::kLog, 0, text});
}

std::vector<AgwEvent> AgwLink::TakeEvents() { return std::exchange(events_, {}); }

short AgwLink::events() const {
  if (fd_ < 0) return 0;
  if (phase_ == Phase::kConnecting) return POLLOUT;
  return static_cast<short>(POLLIN | (tx_.empty() ? 0 : POLLOUT));
}

int64_t AgwLink::NextWakeMs() const {
  // Events may arise outside Ready() and Tick(), for instance when a write in Send() fails. A wake
  // time of now gets them collected without delay.
  if (!events_.empty()) return MonotonicMs();
  int64_t next = -1;
  auto consider = [&](int64_t t) {
    // Times of 0 mean unset and are skipped, as with askAt while no query is planned.
    if (t > 0 && (next < 0 || t < next)) next = t;
  };
  // Raised to 1 because consider() would skip the initial retryAt_ of 0 and the first attempt
  // would have no wake time.
  if (phase_ == Phase::kWaiting) consider(std::max<int64_t>(retryAt_, 1));
  if (phase_ == Phase::kConnecting || phase_ == Phase::kRegistering) consider(answerBy_);
  for (const auto& [id, l] : links_) {
    if (l.asking) consider(l.askedAt + kAgwAnswerMs);
    consider(l.askAt);
    if (l.closing) consider(l.closeBy);
  }
  return next;
}

void AgwLink::Tick() {
  int64_t now = MonotonicMs();
  if (phase_ == Phase::kWaiting) {
    if (now >= retryAt_) Connect();
    return;
  }
  if ((phase_ == Phase::kConnecting || phase_ == Phase::kRegistering) && now >= answerBy_)
    return Lost("no answer");
  for (auto it = links_.begin(); it != links_.end();) {
    // The iterator moves on before the link is handled, since Hang() erases the link and would
    // leave it dangling.
    int id = (it++)->first;
    Link& l = links_[id];
    // One unanswered query gives up the whole connection, not just this link: it is the TNC that
    // has gone silent.
    if (l.asking && now >= l.askedAt + kAgwAnswerMs) return Lost("no answer");
    // A closing link past its time is ended even with output left or a query open; otherwise a
    // station that acknowledges nothing would hold it.
    if (l.closing && now >= l.closeBy) {
      Hang(id);
    } else if (!l.asking && l.askAt != 0 && now >= l.askAt) {
      Ask(id);
    }
    // Lost() has emptied the map, so the iterator must not be used again.
    if (fd_ < 0) return;  // a write failed: every link is gone
  }
}

void AgwLink::Connect() {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  int rc = getaddrinfo(o_.host.c_str(), o_.port.c_str(), &hints, &found);
  if (rc != 0) return Lost(gai_strerror(rc));
  fd_ = socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd_ < 0) {
    freeaddrinfo(found);
    return Lost(std::strerror(errno));
  }
  int r = connect(fd_, found->ai_addr, found->ai_addrlen);
  int err = errno;
  freeaddrinfo(found);
  if (r == 0) return Connected();
  if (err != EINPROGRESS) return Lost(std::strerror(err));
  phase_ = Phase::kConnecting;
  answerBy_ = MonotonicMs() + kAgwAnswerMs;
}

void AgwLink::Connected() {
  int one = 1;
  setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  Log(Where() + " connected");
  // Set before the first Write(): a failing write calls Lost(), and a phase set after that would
  // overwrite kWaiting with no socket open. The later writes then do nothing, as fd_ is -1.
  phase_ = Phase::kRegistering;
  answerBy_ = MonotonicMs() + kAgwAnswerMs;
  // Version and ports for the log, then the call.
  Write(AgwFrame{0, 'R', 0, "", "", ""});
  Write(AgwFrame{0, 'G', 0, "", "", ""});
  Write(AgwFrame{0, 'X', 0, o_.call, "", ""});
}

void AgwLink::Lost(const std::string& why) {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  rx_.clear();
  tx_.clear();
  // Closing links get no kGone, because their user has already ended them through Disconnect().
  for (const auto& [id, l] : links_)
    if (!l.closing) events_.push_back(AgwEvent{AgwEvent::Kind::kGone, id, {}});
  links_.clear();
  phase_ = Phase::kWaiting;
  retryAt_ = MonotonicMs() + retryMs_;
  Log(Where() + ": " + why + ", next try in " + std::to_string(retryMs_ / 1000) + " s");
  // The delay just logged is the one in use; the doubled one, at most 60 s, serves the next loss.
  retryMs_ = std::min(retryMs_ * 2, kAgwLastRetryMs);
}

void AgwLink::Ready() {
  if (fd_ < 0) return;
  if (phase_ == Phase::kConnecting) {
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
    if (err != 0) return Lost(std::strerror(err));
    return Connected();
  }
  // Both are non-blocking: whichever is not ready does nothing.
  ReadTnc();
  if (fd_ >= 0) Flush();
}

void AgwLink::ReadTnc() {
  char buf[8192];
  ssize_t r = read(fd_, buf, sizeof buf);
  if (r < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (r <= 0) return Lost(r == 0 ? "connection closed" : std::strerror(errno));
  rx_.append(buf, static_cast<size_t>(r));
  // Counts the bytes of the frames handled so far, so that rx_ is shortened once at the end and
  // not after each frame.
  size_t at = 0;
  // Handle() may return true although a write inside it lost the connection, so fd_ is tested
  // before every frame.
  while (fd_ >= 0) {
    DecodedAgwFrame d = DecodeAgwFrame(std::string_view(rx_).substr(at));
    if (d.status == AgwStatus::kNeedMore) break;
    // What follows a frame that cannot be one is not looked at.
    if (d.status == AgwStatus::kBad) return Lost("malformed frame");
    at += d.used;
    if (!Handle(d.frame)) return;
  }
  // What stays is the beginning of a frame whose rest has yet to arrive. After a loss rx_ is
  // already empty and the offset means nothing.
  if (fd_ >= 0) rx_.erase(0, at);
}

bool AgwLink::Handle(const AgwFrame& f) {
  switch (f.Kind) {
    case 'R':
      Log(Where() + " version " + std::to_string(AgwNumber(f.Data)) + "." +
          std::to_string(AgwNumber(std::string_view(f.Data).substr(4))));
      return true;
    case 'G':
      Log(Where() + " ports " + PrintableTncText(f.Data));
      return true;
    case 'X':
      // An answer that comes when no registration is pending changes nothing.
      if (phase_ != Phase::kRegistering) return true;
      if (f.Data[0] != 1) {
        Lost("the call " + o_.call + " is refused");
        return false;
      }
      phase_ = Phase::kRegistered;
      // The delay is reset here and not on connecting, so a TNC that accepts the connection but
      // refuses the call is tried ever more slowly.
      retryMs_ = kAgwFirstRetryMs;
      Log(Where() + ": " + o_.call + " registered");
      return true;
    default:
      break;
  }
  // Links exist only under the registered call, so link frames before that are ignored.
  if (phase_ != Phase::kRegistered) return true;
  switch (f.Kind) {
    case 'C': {
      if (!ForUs(f.CallTo)) {
        // Another program's link, or another SSID: whoever it belongs to answers it.
        Log("link from " + PrintableTncText(f.CallFrom) + " to " + PrintableTncText(f.CallTo) +
            " passed over: not for " + o_.call);
        return true;
      }
      int id = Find(f.Port, f.CallFrom);
      // The test for 0 comes first because links_[0] would create an entry. A link that is already
      // open keeps its id and its queued output.
      if (id != 0 && !links_[id].closing) {
        Log("link from " + PrintableTncText(f.CallFrom) + " set up again");
        return true;
      }
      // The station has connected anew while the old link was draining. The old one goes with its
      // remaining output, and the new one gets its own id, so late calls with the old id cannot
      // reach it.
      if (id != 0) links_.erase(id);
      // With 64 links open, the next station is sent a disconnect and no event is raised, so the
      // server loop learns of it through the log alone.
      if (links_.size() >= kAgwMaxLinks) {
        Log("link from " + PrintableTncText(f.CallFrom) + " refused: too many links");
        Write(AgwFrame{f.Port, 'd', 0, o_.call, f.CallFrom, ""});
        return true;
      }
      id = nextId_++;
      Link& l = links_[id];
      l.port = f.Port;
      l.remote = f.CallFrom;
      events_.push_back(AgwEvent{AgwEvent::Kind::kConnected, id, f.CallFrom, f.Port});
      return true;
    }
    case 'D': {
      int id = ForUs(f.CallTo) ? Find(f.Port, f.CallFrom) : 0;
      // Data for a closing link is dropped, and an empty data frame raises no event.
      if (id != 0 && !links_[id].closing && !f.Data.empty())
        events_.push_back(AgwEvent{AgwEvent::Kind::kData, id, f.Data});
      return true;
    }
    case 'd': {
      int id = ForUs(f.CallTo) ? Find(f.Port, f.CallFrom) : 0;
      if (id == 0) return true;
      // The link is forgotten in either case, but a closing one without an event, since its user
      // no longer expects any.
      if (!links_[id].closing) events_.push_back(AgwEvent{AgwEvent::Kind::kLeft, id, {}});
      links_.erase(id);
      return true;
    }
    case 'Y': {
      // The answer names our call first and the station second.
      int id = Find(f.Port, f.CallTo);
      if (id == 0) return true;
      Link& l = links_[id];
      l.asking = false;
      // The TNC's count replaces our own estimate, and Pump() fills up from there. With paclen
      // 128, a count of 2 and 300 bytes waiting, two frames of 128 bytes leave, the count is 4
      // again, and 44 bytes wait for the next answer.
      l.outstanding = AgwNumber(f.Data);
      Pump(id);
      return true;
    }
    default:
      return true;  // kinds hophost did not ask for
  }
}

// A call as the TNC writes it is ours when it is the registered call, compared as calls are:
// letters in upper case, SSID 0 the same as none; any other SSID is another station's call.
bool AgwLink::ForUs(const std::string& call) const { return CheckAgwCall(call) == o_.call; }

int AgwLink::Find(uint8_t port, const std::string& remote) const {
  // Ids start at 1, so 0 is free to mean that no link matches. The station's call is compared
  // exactly as the TNC wrote it when the link was set up.
  for (const auto& [id, l] : links_)
    if (l.port == port && l.remote == remote) return id;
  return 0;
}

void AgwLink::Write(const AgwFrame& f) {
  if (fd_ < 0) return;
  tx_ += EncodeAgwFrame(f);
  // Output beyond 1 MiB means that the TNC has stopped reading. The connection is given up, and
  // with it all links, before the queue can grow further.
  if (tx_.size() > kAgwMaxQueued) return Lost("the TNC takes nothing");
  // While the connection is still being made the bytes just wait in tx_.
  if (phase_ != Phase::kConnecting) Flush();
}

void AgwLink::Flush() {
  while (!tx_.empty()) {
    ssize_t r = send(fd_, tx_.data(), tx_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (r < 0 && errno == EINTR) continue;
    // The rest stays queued; events() then asks for POLLOUT and Ready() continues here.
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (r < 0) return Lost(std::strerror(errno));
    tx_.erase(0, static_cast<size_t>(r));
  }
}

}  // namespace hop
