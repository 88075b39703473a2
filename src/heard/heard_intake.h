// The intake modes of hopheard: a capture file read to its end, or a live source heard until
// SIGTERM or SIGINT, into the database; and what they say when the database fails them.
#pragma once
#include <cstdint>
#include <string>

#include "common/signal_fd.h"
#include "heard/heard_options.h"
#include "heard/heard_run.h"
#include "heard/heard_store.h"

namespace hop {

inline constexpr int kHeardStoreError = 4;

struct IntakeRequest {
  HeardOptions options;
  std::string dbPath;  // empty with --decode-only
};

int RunIntake(const IntakeRequest& request, HeardConsole& console);

// The German message of a database that cannot be opened or written (code page 437, one line).
std::string StoreMessage(const std::string& shownPath, const StoreError& error);
// The same for the log, in English.
std::string StoreLogText(const std::string& path, const StoreError& error);

// "03.01.2027 12:00", local time.
std::string LocalMinuteText(int64_t when);

// The signal waiting on a descriptor of OpenSignalFd (hophost's), or 0.
int TakeSignal(int fd);

}  // namespace hop
