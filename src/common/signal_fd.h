// The signals that end a resident program, read from a descriptor in its poll() loop like any
// other input (hophost, hopheard).
#pragma once
#include <string>

namespace hop {

// SIGINT, SIGTERM and SIGHUP blocked and readable on the descriptor returned (-1 on failure);
// SIGPIPE ignored.
int OpenSignalFd();

// "SIGTERM", "SIGINT", "SIGHUP", else "signal N": for the log line of an end.
std::string SignalName(int sig);

}  // namespace hop
