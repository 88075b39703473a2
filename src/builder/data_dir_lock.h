// One run of hopbuild at a time in a data directory: every run holds an exclusive lock (flock)
// on the directory itself for its whole length. A second run waits for the first, and says so.
#pragma once
#include <chrono>
#include <string>
#include <string_view>

#include "common/console.h"

namespace hop {

// How long a run waits for the lock before it gives up.
inline constexpr std::chrono::milliseconds kDataDirLockWait{60000};
// The line a run writes once when it has to wait, and the report of a run that gave up.
inline constexpr std::string_view kLockWaitLine =
    "Datenverzeichnis belegt: ein anderer HOPBUILD-Lauf arbeitet, warte ...";
inline constexpr std::string_view kLockGiveUpLine =
    "Datenverzeichnis weiter belegt, Wartezeit abgelaufen - Programm vorzeitig beendet.";

class DataDirLock {
 public:
  DataDirLock() = default;
  explicit DataDirLock(int fd) : fd_(fd) {}
  DataDirLock(DataDirLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  DataDirLock& operator=(DataDirLock&& other) noexcept;
  DataDirLock(const DataDirLock&) = delete;
  DataDirLock& operator=(const DataDirLock&) = delete;
  ~DataDirLock();  // releases the lock

  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Locks dataDir ("" is the current directory). While another process holds the lock, writes
// kLockWaitLine once and tries again until `wait` has passed; then throws ProgramExit with
// EWOULDBLOCK and kLockGiveUpLine. A directory that cannot be opened for reading, or a file
// system that has no locks, is worked on without the lock (held() is false), as it always was.
DataDirLock LockDataDir(const std::string& dataDir, OutputSink& out,
                        std::chrono::milliseconds wait);

}  // namespace hop
