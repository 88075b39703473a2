// The host interface over the socket of the host terminal program: a HostLink that sends
// frames, and the loop that serves the host's entry calls while resident.
#pragma once
#include <string>

#include "viewer/remote/host_interface.h"

namespace hop {

inline constexpr int kHostAnswerTimeoutMs = 5000;

class SocketHostLink : public HostLink {
 public:
  explicit SocketHostLink(int fd) : fd_(fd) {}
  std::optional<AnswerFrame> Call(const CallFrame& call) override;
  void Output(const OutputFrame& output) override;
  void End(const EndFrame& end) override;
  // True once a write failed or the host sent something unexpected.
  bool broken() const { return broken_; }
  int fd() const { return fd_; }

 private:
  int fd_;
  bool broken_ = false;
};

// Serves entry calls until the host closes the socket, sends a frame that is malformed or not
// an entry call, a write fails, or a signal arrives on `stopFd` (a signalfd; -1 for none),
// which is looked at between entry calls. Returns which of these, in English, for the log.
std::string ServeHostEntries(SocketHostLink& link, HostInterface& iface, int stopFd = -1);

}  // namespace hop
