#include "heard/heard_dates.h"

#include <time.h>

#include <cstdio>

namespace hop {

namespace {

std::string Formatted(int64_t unixSeconds, const char* format) {
  time_t t = static_cast<time_t>(unixSeconds);
  struct tm local {};
  if (localtime_r(&t, &local) == nullptr) return "?";
  char text[64];
  size_t n = strftime(text, sizeof text, format, &local);
  return std::string(text, n);
}

// Months since January 1900 of a YYMM text, or -1 when it is none.
int MonthNumber(std::string_view stand) {
  if (stand.size() != 4) return -1;
  for (char c : stand)
    if (c < '0' || c > '9') return -1;
  int yy = (stand[0] - '0') * 10 + (stand[1] - '0');
  int mm = (stand[2] - '0') * 10 + (stand[3] - '0');
  if (mm < 1 || mm > 12) return -1;
  int year = yy >= 70 ? yy : 100 + yy;
  return year * 12 + mm - 1;
}

}  // namespace

std::string DayText(int64_t unixSeconds) { return Formatted(unixSeconds, "%d.%m.%Y"); }
std::string DayTimeText(int64_t unixSeconds) { return Formatted(unixSeconds, "%d.%m.%Y %H:%M"); }
std::string StandOf(int64_t unixSeconds) { return Formatted(unixSeconds, "%y%m"); }
std::string MonthYearText(int64_t unixSeconds) { return Formatted(unixSeconds, "%m/%y"); }

bool StandBefore(std::string_view stand, std::string_view month) {
  int listed = MonthNumber(stand);
  return listed < 0 || listed < MonthNumber(month);
}

}  // namespace hop
