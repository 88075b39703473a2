/*
 * Exchanges frames with the host over one socket. The first failed write or unfit answer sets a
 * flag that nothing clears, after which calls fail at once, output is dropped and the serving loop
 * ends.
 */
#include "viewer/remote/host_socket_link.h"

#include "common/host_socket.h"

namespace hop {

std::optional<AnswerFrame> SocketHostLink::Call(const CallFrame& call) {
  if (broken_ || !WriteFrame(fd_, call)) {
    broken_ = true;
    return std::nullopt;
  }
  ReadResult r = ReadFrame(fd_, kHostAnswerTimeoutMs);
  // A timeout breaks the link too: an answer arriving late would otherwise be read as the answer
  // to the next call.
  if (r.status != ReadStatus::kFrame || !std::holds_alternative<AnswerFrame>(r.frame)) {
    broken_ = true;
    return std::nullopt;
  }
  return std::get<AnswerFrame>(r.frame);
}

void SocketHostLink::Output(const OutputFrame& output) {
  if (!broken_ && !WriteFrame(fd_, output)) broken_ = true;
}

std::string ServeHostEntries(SocketHostLink& link, HostInterface& iface) {
  const std::string broken = "a write to the host failed";
  while (!link.broken()) {
    ReadResult r = ReadFrame(link.fd(), -1);
    if (r.status == ReadStatus::kClosed) return "the host closed the connection";
    if (r.status != ReadStatus::kFrame) return "a malformed frame from the host";
    if (!std::holds_alternative<EntryFrame>(r.frame)) return "a frame from the host out of place";
    const auto& entry = std::get<EntryFrame>(r.frame);
    std::optional<uint8_t> bl = iface.CallEntry(entry.Slot, entry.Text);
    if (link.broken()) return broken;
    // An entry that yields no value gets no return frame.
    if (bl && !WriteFrame(link.fd(), ReturnFrame{static_cast<uint8_t>(*bl ? 1 : 0)})) return broken;
  }
  return broken;
}

}  // namespace hop
