/*
 * Carries the host interface over a socket: SocketHostLink writes calls and output as frames, and
 * ServeHostEntries reads entry frames, runs them through HostInterface and writes back the return
 * frame. Both share the link's broken flag, which is never reset, so the first failure ends the
 * traffic.
 */
#include "viewer/remote/host_socket_link.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>

#include "common/host_socket.h"
#include "common/signal_fd.h"

namespace hop {

std::optional<AnswerFrame> SocketHostLink::Call(const CallFrame& call) {
  if (broken_ || !WriteFrame(fd_, call)) {
    broken_ = true;
    return std::nullopt;
  }
  ReadResult r = ReadFrame(fd_, kHostAnswerTimeoutMs);
  if (r.status != ReadStatus::kFrame || !std::holds_alternative<AnswerFrame>(r.frame)) {
    // A late answer could otherwise be taken for that of the next call, so a timeout also breaks
    // the link for good.
    broken_ = true;
    return std::nullopt;
  }
  return std::get<AnswerFrame>(r.frame);
}

void SocketHostLink::Output(const OutputFrame& output) {
  if (!broken_ && !WriteFrame(fd_, output)) broken_ = true;
}

void SocketHostLink::End(const EndFrame& end) {
  if (!broken_ && !WriteFrame(fd_, end)) broken_ = true;
}

namespace {

// Waits until the host sends or a signal comes; the signal's name then, else empty.
std::string AwaitHostOrSignal(int hostFd, int stopFd) {
  // An empty result sends the caller into its blocking read.
  if (stopFd < 0) return {};
  pollfd p[2] = {{hostFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
  while (poll(p, 2, -1) < 0)
    if (errno != EINTR) return {};
  // When host and signal are both ready, the signal wins and the waiting frame stays unread.
  if ((p[1].revents & POLLIN) == 0) return {};
  signalfd_siginfo info{};
  if (read(stopFd, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) return "a signal";
  return SignalName(static_cast<int>(info.ssi_signo));
}

}  // namespace

std::string ServeHostEntries(SocketHostLink& link, HostInterface& iface, int stopFd) {
  const std::string broken = "a write to the host failed";
  while (!link.broken()) {
    if (std::string signal = AwaitHostOrSignal(link.fd(), stopFd); !signal.empty())
      return "stopped by " + signal;
    ReadResult r = ReadFrame(link.fd(), -1);
    if (r.status == ReadStatus::kClosed) return "the host closed the connection";
    if (r.status != ReadStatus::kFrame) return "a malformed frame from the host";
    if (!std::holds_alternative<EntryFrame>(r.frame)) return "a frame from the host out of place";
    const auto& entry = std::get<EntryFrame>(r.frame);
    std::optional<uint8_t> bl = iface.CallEntry(entry.Slot, entry.Text);
    // The procedure may have written output that failed, so the link is checked again before the
    // return frame.
    if (link.broken()) return broken;
    if (bl && !WriteFrame(link.fd(), ReturnFrame{static_cast<uint8_t>(*bl ? 1 : 0)})) return broken;
  }
  return broken;
}

}  // namespace hop
