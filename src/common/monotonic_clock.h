// The clock of the programs' poll() loops and deadlines: milliseconds that only go forward,
// whatever the system's time of day does.
#pragma once
#include <cstdint>

namespace hop {

int64_t MonotonicMs();

}  // namespace hop
