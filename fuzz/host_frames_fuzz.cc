// The frame decoders on both sides of the host socket: the host's stream decoder (DecodeFrame
// over a buffer) and the viewer's blocking reader (ReadFrame over a descriptor), fed the same
// bytes. Both must agree frame by frame; every decoded frame encodes back to a frame that
// decodes to itself; an incomplete frame is never longer than the longest frame.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "common/host_frames.h"
#include "common/host_socket.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

std::vector<hop::HostFrame> HostSide(std::string_view in) {
  std::vector<hop::HostFrame> frames;
  while (true) {
    hop::DecodedFrame d = hop::DecodeFrame(in);
    if (d.status == hop::FrameStatus::kNeedMore) {
      Require(in.size() < hop::kMaxFrameSize);
      break;
    }
    if (d.status == hop::FrameStatus::kBad) break;
    Require(d.used >= hop::kFrameHeaderSize && d.used <= in.size() && d.used <= hop::kMaxFrameSize);
    std::string again = hop::EncodeFrame(d.frame);
    hop::DecodedFrame e = hop::DecodeFrame(again);
    Require(e.status == hop::FrameStatus::kFrame && e.used == again.size() && e.frame == d.frame);
    frames.push_back(d.frame);
    in.remove_prefix(d.used);
  }
  return frames;
}

std::vector<hop::HostFrame> ViewerSide(std::string_view in) {
  std::vector<hop::HostFrame> frames;
  // The host socket is a stream socket; its buffer takes the whole input (at most 64 KiB).
  int fds[2];
  Require(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0);
  int buffer = 1 << 18;
  ::setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
  Require(hop::WriteAllBytes(fds[1], in));
  ::close(fds[1]);
  while (true) {
    hop::ReadResult r = hop::ReadFrame(fds[0], 1000);
    Require(r.status != hop::ReadStatus::kTimeout);
    if (r.status != hop::ReadStatus::kFrame) break;
    frames.push_back(r.frame);
  }
  ::close(fds[0]);
  return frames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  if (size > 65536) return 0;
  std::vector<hop::HostFrame> host = HostSide(in);
  std::vector<hop::HostFrame> viewer = ViewerSide(in);
  Require(host == viewer);
  return 0;
}
