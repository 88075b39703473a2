/*
 * Finds a time strictly later than the modification time of each file it can stat, even when that
 * lies in the future.
 */
#include "builder/stamp_time.h"

#include <sys/stat.h>

namespace hop {
namespace {

bool Later(const timespec& a, const timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

}  // namespace

timespec StampPast(const std::vector<std::string>& files) {
  timespec stamp{};
  ::clock_gettime(CLOCK_REALTIME, &stamp);
  for (const std::string& file : files) {
    struct stat st;
    if (::stat(file.c_str(), &st) != 0) continue;
    timespec past = st.st_mtim;
    // Nanoseconds must stay below one second: 5 s 999999999 ns becomes 6 s 0 ns.
    if (++past.tv_nsec == 1000000000) {
      past.tv_nsec = 0;
      ++past.tv_sec;
    }
    if (Later(past, stamp)) stamp = past;
  }
  return stamp;
}

}  // namespace hop
