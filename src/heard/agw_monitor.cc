#include "heard/agw_monitor.h"

#include <ctime>

#include "common/agw_call.h"
#include "common/agw_frame.h"

namespace hop {

AgwMonitor::AgwMonitor(const std::string& host, const std::string& port, std::string call,
                       FrameHearer& hearer, std::function<void(const std::string&)> log)
    : call_(std::move(call)),
      hearer_(hearer),
      log_(log),
      tnc_(host, port, "TNC " + host + ":" + port, std::move(log)) {}

int64_t AgwMonitor::NextWakeMs() const {
  if (tnc_.connected()) return answered_ ? -1 : answerBy_;
  return tnc_.NextWakeMs();
}

void AgwMonitor::Start() {
  rx_.clear();
  answered_ = false;
  answerBy_ = MonotonicMs() + kAgwMonitorAnswerMs;
  std::string ask = EncodeAgwFrame(AgwFrame{0, 'R', 0, "", "", ""}) +
                    EncodeAgwFrame(AgwFrame{0, 'G', 0, "", "", ""});
  if (!call_.empty()) ask += EncodeAgwFrame(AgwFrame{0, 'X', 0, call_, "", ""});
  ask += EncodeAgwFrame(AgwFrame{0, 'k', 0, "", "", ""});
  tnc_.Send(ask);
}

void AgwMonitor::Tick() {
  if (tnc_.connected()) {
    if (!answered_ && MonotonicMs() >= answerBy_) tnc_.Lose("no answer");
    return;
  }
  if (tnc_.Tick() == TncConnection::Event::kConnected) Start();
}

void AgwMonitor::Ready() {
  switch (tnc_.Ready(rx_)) {
    case TncConnection::Event::kConnected:
      return Start();
    case TncConnection::Event::kData:
      return Take();
    case TncConnection::Event::kLost:
    case TncConnection::Event::kNone:
      return;
  }
}

void AgwMonitor::Take() {
  size_t at = 0;
  while (tnc_.connected()) {
    DecodedAgwFrame d = DecodeAgwFrame(std::string_view(rx_).substr(at));
    if (d.status == AgwStatus::kNeedMore) break;
    // What follows a frame that cannot be one is not looked at.
    if (d.status == AgwStatus::kBad) return tnc_.Lose("malformed frame");
    at += d.used;
    if (!Handle(d.frame.Kind, d.frame.Port, d.frame.Data)) return;
  }
  if (tnc_.connected()) rx_.erase(0, at);
}

bool AgwMonitor::Handle(char kind, uint8_t, const std::string& data) {
  switch (kind) {
    case 'R':
      answered_ = true;
      tnc_.Settled();
      log_(tnc_.name() + " version " + std::to_string(AgwNumber(data)) + "." +
           std::to_string(AgwNumber(std::string_view(data).substr(4))) +
           ", monitoring every frame heard");
      return true;
    case 'G':
      log_(tnc_.name() + " ports " + PrintableTncText(data));
      return true;
    case 'X':
      if (data[0] != 1) {
        tnc_.Lose("the call " + call_ + " is refused");
        return false;
      }
      log_(tnc_.name() + ": " + call_ + " registered");
      return true;
    case 'K':
      // The first byte is the TNC's port and command, as in KISS; the frame follows.
      hearer_.HearAx25(std::string_view(data).substr(data.empty() ? 0 : 1),
                       static_cast<int64_t>(std::time(nullptr)));
      return true;
    default:
      return true;  // kinds hopheard did not ask for
  }
}

}  // namespace hop
