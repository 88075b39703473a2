// From the bytes of a frame to what it adds to the database: a KISS frame is taken when it is
// a data frame of the KISS port asked for, an AX.25 frame when its address field is whole;
// what is skipped is counted. Every source (capture file, KISS over TCP, AGW) hears through it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "heard/ax25_frame.h"
#include "heard/heard_batch.h"
#include "heard/kiss_unframer.h"
#include "heard/nodes_broadcast.h"

namespace hop {

class FrameHearer {
 public:
  // decodeOnly: frames are decoded and counted, nothing is gathered for the database.
  // detail, when set, gets a line for each NODES frame (the log's -v lines).
  FrameHearer(int kissPort, bool decodeOnly, std::function<void(const std::string&)> detail)
      : kissPort_(kissPort), decodeOnly_(decodeOnly), detail_(std::move(detail)) {}

  // What a FEND of a KISS stream closed, with the unframer's frame for kFrame.
  void HearKiss(KissEvent event, std::string_view frame, int64_t when);
  // An AX.25 frame without flags and FCS.
  void HearAx25(std::string_view bytes, int64_t when);

  HeardBatch& batch() { return batch_; }
  // The counters of every frame heard so far, written or not.
  const TallyCounts& total() const { return total_; }
  // Frames since the batch was last empty, decode-only runs included.
  size_t pending() const { return decodeOnly_ ? pending_ : batch_.frames(); }
  bool Full() const { return decodeOnly_ ? pending_ >= kBatchFrames : batch_.Full(); }
  void Forget() {
    pending_ = 0;
    batch_.Clear();
  }

 private:
  void Skip(Tally kind);

  int kissPort_;
  bool decodeOnly_;
  std::function<void(const std::string&)> detail_;
  HeardBatch batch_;
  TallyCounts total_{};
  size_t pending_ = 0;
  Ax25Frame frame_;
  NodesBroadcast nodes_;
};

// The log line of a NODES frame: "NODES from QQ1ABC-7 (KNOT): 11 entries".
std::string NodesLogLine(const Ax25Frame& frame, const NodesBroadcast& nodes);

}  // namespace hop
