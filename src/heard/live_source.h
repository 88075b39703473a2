// A live source of frames for hopheard's loop: a TNC reached over TCP, polled on fd() for
// events(), with Ready() when it is ready and Tick() when NextWakeMs() is due. What it hears
// goes into the FrameHearer it was given, at the time it arrives.
#pragma once
#include <cstdint>

namespace hop {

class LiveSource {
 public:
  virtual ~LiveSource() = default;
  virtual int fd() const = 0;
  virtual short events() const = 0;
  virtual int64_t NextWakeMs() const = 0;  // monotonic ms, or -1
  virtual void Ready() = 0;
  virtual void Tick() = 0;
};

}  // namespace hop
