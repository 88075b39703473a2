// The modification times the builder gives the files it writes. The viewer takes the fast-load
// file only when it is strictly newer than both lists, and the file system stamps files from a
// clock that ticks every few milliseconds: a file written within one tick of another can get its
// very time, or an older one.
#pragma once
#include <time.h>

#include <string>
#include <vector>

namespace hop {

// The later of now and one nanosecond past the newest modification time of the files (files
// that do not exist are left out).
timespec StampPast(const std::vector<std::string>& files);

}  // namespace hop
