// The decoder of frames from a software TNC, fed any bytes as the TNC's stream: a decoded frame
// never takes more than the input holds nor more than a header and kAgwMaxData; encoded again
// it decodes to itself, and what follows a frame never changes how it decodes.
#include <cstdint>
#include <cstdlib>

#include "common/agw_frame.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  while (true) {
    hop::DecodedAgwFrame d = hop::DecodeAgwFrame(in);
    if (d.status == hop::AgwStatus::kBad) break;
    if (d.status == hop::AgwStatus::kNeedMore) {
      Require(in.size() < hop::kAgwHeaderSize + hop::kAgwMaxData);
      break;
    }
    Require(d.used >= hop::kAgwHeaderSize && d.used <= in.size());
    Require(d.used == hop::kAgwHeaderSize + d.frame.Data.size());
    Require(d.frame.CallFrom.size() <= hop::kAgwCallField);
    Require(d.frame.CallTo.size() <= hop::kAgwCallField);
    Require(d.frame.CallFrom.find('\0') == std::string::npos);
    std::string again = hop::EncodeAgwFrame(d.frame);
    hop::DecodedAgwFrame e = hop::DecodeAgwFrame(again);
    Require(e.status == hop::AgwStatus::kFrame && e.used == again.size() && e.frame == d.frame);
    // Decoding is a matter of the frame alone: what follows it changes nothing.
    hop::DecodedAgwFrame alone = hop::DecodeAgwFrame(in.substr(0, d.used));
    Require(alone.status == hop::AgwStatus::kFrame && alone.frame == d.frame);
    in.remove_prefix(d.used);
  }
  return 0;
}
