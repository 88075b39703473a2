// hopheard --kiss: the KISS TCP port of a software TNC (direwolf's KISSPORT), which sends
// every frame it hears between FENDs; the data frames of the KISS port asked for are taken.
#pragma once
#include <functional>
#include <string>

#include "heard/frame_hearer.h"
#include "heard/kiss_unframer.h"
#include "heard/live_source.h"
#include "heard/tnc_connection.h"

namespace hop {

class KissTcpSource : public LiveSource {
 public:
  KissTcpSource(const std::string& host, const std::string& port, FrameHearer& hearer,
                std::function<void(const std::string&)> log);
  int fd() const override { return tnc_.fd(); }
  short events() const override { return tnc_.events(); }
  int64_t NextWakeMs() const override { return tnc_.NextWakeMs(); }
  void Ready() override;
  void Tick() override;

 private:
  FrameHearer& hearer_;
  TncConnection tnc_;
  KissUnframer unframer_;
  std::string rx_;
};

}  // namespace hop
