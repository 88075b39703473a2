// The host terminal interface's socket as both programs see it: where it lives, and blocking
// frame I/O for the viewer's side.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "common/host_frames.h"

namespace hop {

// $HOPHOST, else $XDG_RUNTIME_DIR/hophost.sock, else /tmp/hophost-<uid>/hophost.sock. `getenv`
// reads one variable (empty or unset: nullopt).
std::string HostSocketPath(const std::function<std::optional<std::string>(const char*)>& getenv);
std::string HostSocketPathFromEnvironment();

// The private directory of the last default, /tmp/hophost-<uid>, when `socketPath` is the socket
// in it; else empty (a path the user named is the user's business).
std::string PrivateSocketDirOf(const std::string& socketPath);
// Why `dir` is not to be trusted with the socket: not a directory (a symbolic link is none),
// owned by another user, or writable by group or others. Empty when it may be used.
std::string CheckPrivateSocketDir(const std::string& dir);

// Connects to the Unix domain socket at `path`; -1 when nobody answers there (errno says why).
int ConnectHostSocket(const std::string& path);
// The same for the viewer: -1 as well when the socket lies in a private directory that fails
// CheckPrivateSocketDir, so that nothing planted there is ever spoken to.
int ConnectTrustedHostSocket(const std::string& path);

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
