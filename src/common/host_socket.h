// The host terminal interface's socket as both programs see it: where it lives, and blocking
// frame I/O for the viewer's side.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "common/host_frames.h"

namespace hop {

// $HOPHOST, else $XDG_RUNTIME_DIR/hophost.sock, else /tmp/hophost-<uid>.sock. `getenv` reads
// one variable (empty or unset: nullopt).
std::string HostSocketPath(const std::function<std::optional<std::string>(const char*)>& getenv);
std::string HostSocketPathFromEnvironment();

// Connects to the Unix domain socket at `path`; -1 when nobody answers there.
int ConnectHostSocket(const std::string& path);

// Writes all bytes (no SIGPIPE); false when the peer is gone or the write failed.
bool WriteAllBytes(int fd, std::string_view bytes);
bool WriteFrame(int fd, const HostFrame& frame);

enum class ReadStatus { kFrame, kClosed, kBad, kTimeout };
struct ReadResult {
  ReadStatus status = ReadStatus::kClosed;
  HostFrame frame;
};
// Reads exactly one frame: the header, then as many payload bytes as the header announces,
// never more. `timeoutMs` < 0 waits for ever; otherwise it bounds the wait for the whole frame.
ReadResult ReadFrame(int fd, int timeoutMs);

}  // namespace hop
