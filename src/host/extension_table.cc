/*
 * Accepts connections from the extension socket, takes each through registration, and then lets it
 * serve one entry call at a time. Read collects bytes, cuts them into frames and passes them to
 * Handle; registration calls are answered at once through Answer, and output, returns,
 * registrations and losses queue up as events for NextEvent. Close takes a connection out of the
 * map and can run deep inside Answer or Call, so a reference to a connection is no longer good
 * after either of them. The caller supplies the clock: it passes in the current time and runs
 * Expire to enforce the deadlines.
 */
#include "host/extension_table.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "common/host_socket.h"

namespace hop {
namespace {

// The far addresses hophost hands out. Nothing calls them: they are tokens.
constexpr uint16_t kHostSegment = 0xF000;
constexpr uint32_t kOutputRoutine = FarAddress(kHostSegment, 0x0100);
constexpr uint16_t kRefused = 0;  // AX of a call the host does not accept

ExtensionEvent Event(ExtensionEvent::Kind kind, int extension, int user = -1) {
  ExtensionEvent e;
  e.kind = kind;
  e.extension = extension;
  e.user = user;
  return e;
}

}  // namespace

// Closes the descriptors directly, with no log lines and no kGone events: nobody can collect
// events from a table that is going away.
ExtensionTable::~ExtensionTable() {
  for (auto& [id, c] : conns_) close(c.fd);
}

void ExtensionTable::Accept(int listenFd, int64_t now) {
  int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) return;
  // The socket's mode already keeps others out; the peer's user is checked all the same.
  ucred cred{};
  socklen_t len = sizeof cred;
  // A refused connection is logged, so that the sysop learns why a viewer found no host.
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) {
    log_("extension connection refused (peer unknown)");
    close(fd);
    return;
  }
  // The effective user counts here, on both sides: SO_PEERCRED gives the peer's effective uid as
  // it was when it connected.
  if (cred.uid != geteuid()) {
    log_("extension connection refused (pid " + std::to_string(cred.pid) + " of user " +
         std::to_string(cred.uid) + ", not the host's)");
    close(fd);
    return;
  }
  // Checked before the new entry is added, so the map never grows past the limit: with 63
  // connections one more is taken, with 64 it is refused.
  if (conns_.size() >= kMaxExtensionConnections) {
    log_("extension connection refused (pid " + std::to_string(cred.pid) + ": already " +
         std::to_string(kMaxExtensionConnections) + " connections)");
    close(fd);
    return;
  }
  // Ids only count up from 1, so an event still queued for a closed connection cannot be mistaken
  // for one of a newer connection.
  Connection& c = conns_[nextId_++];
  c.fd = fd;
  c.pid = cred.pid;
  c.registerBy = now + registerTimeoutMs_;
}

// Registration numbers are unique among the connections, and not handed out again at once.
uint8_t ExtensionTable::FreeNumber() {
  for (int tries = 0; tries < 255; ++tries) {
    // Steps through 1 to 255 and round again: 0 becomes 1, 254 becomes 255, 255 becomes 1. 0 never
    // comes out, which leaves it free to mean "no number" in Number.
    lastNumber_ = static_cast<uint8_t>(lastNumber_ % 255 + 1);
    bool used = false;
    for (const auto& [id, c] : conns_) used = used || c.number == lastNumber_;
    if (!used) return lastNumber_;
  }
  return 0;  // cannot happen: fewer connections than numbers
}

// Each connection registers on its own: DF00h once, then DF01h and DF05h, which are refused to a
// connection whose record the host has not taken.
void ExtensionTable::Answer(int id, Connection& c, const CallFrame& call) {
  AnswerFrame a;
  a.AX = kHostPresent;
  switch (call.AX) {
    case kInstallCheck:
      a.BH = kInterfaceMajor;  // 1.1: end frames are taken
      a.BL = kInterfaceMinor;
      break;
    case kHostCallDF02:
      a.ES = kHostSegment;
      a.BX = call.AX & 0xFF;
      break;
    case kHostCallDF01:
    case kHostCallDF05:
      if (c.state == State::kConnected) {
        a.AX = kRefused;
        break;
      }
      a.ES = kHostSegment;
      a.BX = call.AX & 0xFF;
      // Only the step out of kRecorded reports the registration. A repeated DF05h is answered like
      // the first but queues no second event.
      if (call.AX == kHostCallDF05 && c.state == State::kRecorded) {
        c.state = State::kRegistered;
        log_("extension registered, number " + std::to_string(c.number) + ", pid " +
             std::to_string(c.pid));
        // Queued before the answer is written. If that write fails, Close adds kGone behind it, so
        // the caller sees the two in their natural order.
        events_.push_back(Event(ExtensionEvent::Kind::kRegistered, id));
      }
      break;
    case kRegister:
      if (c.state != State::kConnected) {
        a.AX = kRefused;  // one registration per connection
        break;
      }
      c.state = State::kRecorded;
      c.record = call.Record.value_or(RegistrationRecord{});
      c.number = FreeNumber();
      a.ES = SegmentOf(kOutputRoutine);
      a.BX = OffsetOf(kOutputRoutine);
      a.CL = c.number;
      break;
    default:
      a.AX = call.AX;  // not ours: AX comes back unchanged
  }
  // Close destroys c, so nothing may use it after this line. Read notices by looking the id up
  // again.
  if (!WriteFrame(c.fd, a)) Close(id, "cannot answer");
}

bool ExtensionTable::Handle(int id, Connection& c, const HostFrame& frame) {
  if (const auto* call = std::get_if<CallFrame>(&frame)) {
    Answer(id, c, *call);
    return true;
  }
  // Output and returns belong to an entry call in progress.
  if (!c.pending) return false;
  if (const auto* out = std::get_if<OutputFrame>(&frame)) {
    // The user comes from the pending call, not from the frame: the extension does not say whom
    // its output is for.
    ExtensionEvent e = Event(ExtensionEvent::Kind::kOutput, id, c.pending->user);
    e.output = *out;
    events_.push_back(std::move(e));
    return true;
  }
  if (const auto* end = std::get_if<EndFrame>(&frame)) {
    // Only noted here. The call stays in progress until its return frame, and a second end frame
    // replaces the first reason.
    c.pending->endReason = end->Reason;
    return true;
  }
  if (const auto* ret = std::get_if<ReturnFrame>(&frame)) {
    ExtensionEvent e = Event(ExtensionEvent::Kind::kReturn, id, c.pending->user);
    e.flag = ret->BL;
    // The reason is moved out before the reset below destroys it. With any other flag than 1 it is
    // dropped.
    if (ret->BL == 1) e.reason = std::move(c.pending->endReason);
    // The call is over before its event can be collected, so whoever handles kReturn may make the
    // next call on this extension at once.
    c.pending.reset();
    events_.push_back(std::move(e));
    return true;
  }
  return false;
}

void ExtensionTable::Read(int id) {
  auto it = conns_.find(id);
  if (it == conns_.end()) return;
  Connection& c = it->second;
  char buf[16384];  // a whole answer of many frames in one read
  ssize_t r = read(c.fd, buf, sizeof buf);
  if (r < 0 && (errno == EAGAIN || errno == EINTR)) return;
  // End of file and real read errors end the same way. Close logs the reason "closed" only for a
  // registered extension.
  if (r <= 0) return Close(id, "closed");
  c.in.append(buf, static_cast<size_t>(r));
  // Handle may have closed the connection when an answer could not be written; c is then gone, and
  // the id is the only thing left to test.
  while (conns_.count(id) != 0) {
    DecodedFrame d = DecodeFrame(c.in);
    if (d.status == FrameStatus::kNeedMore) return;
    if (d.status == FrameStatus::kBad) return Close(id, "malformed frame");
    // Taken out of the buffer before Handle runs, because Handle may destroy the buffer together
    // with the connection.
    c.in.erase(0, d.used);
    if (!Handle(id, c, d.frame)) return Close(id, "unexpected frame");
  }
}

// Returns false for an unknown id and while another call is in progress, too. True means the call
// was started, not that it arrived.
bool ExtensionTable::Call(int id, uint8_t slot, const std::string& text, int user,
                          int64_t deadline) {
  auto it = conns_.find(id);
  if (it == conns_.end() || it->second.pending) return false;
  Connection& c = it->second;
  // Slots count from 1 and the array from 0: slot 2 reads Entry[1]. The caller has to keep to 1
  // and 2.
  if (c.record.Entry[slot - 1] == 0) return false;
  c.pending = Pending{user, deadline, {}};
  // A failed write still returns true; the caller learns of it from the kGone event.
  if (!WriteFrame(c.fd, EntryFrame{slot, text})) Close(id, "cannot call");
  return true;
}

void ExtensionTable::Expire(int64_t now) {
  // Ids are gathered first and closed afterwards, since Close erases from the map that the loop is
  // walking.
  std::vector<int> late, unregistered;
  for (const auto& [id, c] : conns_) {
    if (c.pending && now >= c.pending->deadline) late.push_back(id);
    if (c.state != State::kRegistered && now >= c.registerBy) unregistered.push_back(id);
  }
  for (int id : late) Close(id, "entry call timed out");
  for (int id : unregistered) {
    // Copied before Close, which erases the entry that holds it.
    pid_t pid = conns_[id].pid;
    Close(id, "registration not complete within " + std::to_string(registerTimeoutMs_ / 1000) +
                  " s, pid " + std::to_string(pid));
  }
}

// Events the connection queued earlier stay in the queue and come out ahead of its kGone. That
// event carries no user, even when a call was in progress, so the caller must find out for itself
// who was inside.
void ExtensionTable::Close(int id, const std::string& why) {
  auto it = conns_.find(id);
  if (it == conns_.end()) return;
  Connection& c = it->second;
  // Read before the erase below, because both the log line and the event depend on it.
  bool registered = c.state == State::kRegistered;
  if (registered)
    log_("extension " + std::to_string(c.number) + " gone (" + why + ")");
  else if (why != "closed")
    log_("extension connection closed (" + why + ")");
  close(c.fd);
  conns_.erase(it);
  ExtensionEvent e = Event(ExtensionEvent::Kind::kGone, id);
  e.registered = registered;
  events_.push_back(std::move(e));
}

std::optional<ExtensionEvent> ExtensionTable::NextEvent() {
  if (events_.empty()) return std::nullopt;
  ExtensionEvent e = std::move(events_.front());
  events_.pop_front();
  return e;
}

bool ExtensionTable::Registered(int id) const {
  auto it = conns_.find(id);
  return it != conns_.end() && it->second.state == State::kRegistered;
}

bool ExtensionTable::Answering(int id) const {
  auto it = conns_.find(id);
  return it != conns_.end() && it->second.pending.has_value();
}

bool ExtensionTable::AnyRegistered() const {
  for (const auto& [id, c] : conns_)
    if (c.state == State::kRegistered) return true;
  return false;
}

uint8_t ExtensionTable::Number(int id) const {
  auto it = conns_.find(id);
  return it == conns_.end() ? 0 : it->second.number;
}

int64_t ExtensionTable::NextDeadline() const {
  // 0 stands for "none yet" as well as for the final "none". With deadlines 5000 and 3000, next
  // goes from 0 to 5000 to 3000.
  int64_t next = 0;
  auto consider = [&](int64_t t) {
    if (next == 0 || t < next) next = t;
  };
  for (const auto& [id, c] : conns_) {
    if (c.pending) consider(c.pending->deadline);
    if (c.state != State::kRegistered) consider(c.registerBy);
  }
  return next;
}

}  // namespace hop
