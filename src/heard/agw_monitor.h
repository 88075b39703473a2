// hopheard --agw: monitoring a software TNC's AGW port in raw form. Once connected it asks for
// the version and the ports (for the log), registers --call when one is given, and sends `k`
// once: from then on the TNC hands every frame it hears over as a `K` frame, one byte of port
// and command followed by the AX.25 frame without FCS.
#pragma once
#include <functional>
#include <string>

#include "heard/frame_hearer.h"
#include "heard/live_source.h"
#include "heard/tnc_connection.h"

namespace hop {

inline constexpr int64_t kAgwMonitorAnswerMs = 30000;  // the version asked must come by then

class AgwMonitor : public LiveSource {
 public:
  AgwMonitor(const std::string& host, const std::string& port, std::string call,
             FrameHearer& hearer, std::function<void(const std::string&)> log);
  int fd() const override { return tnc_.fd(); }
  short events() const override { return tnc_.events(); }
  int64_t NextWakeMs() const override;
  void Ready() override;
  void Tick() override;

 private:
  void Start();
  void Take();
  bool Handle(char kind, uint8_t port, const std::string& data);

  std::string call_;
  FrameHearer& hearer_;
  std::function<void(const std::string&)> log_;
  TncConnection tnc_;
  std::string rx_;
  bool answered_ = false;  // the version came back
  int64_t answerBy_ = 0;
};

}  // namespace hop
