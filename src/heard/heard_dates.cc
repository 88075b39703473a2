#include "heard/heard_dates.h"

#include <time.h>

#include <cstdio>
#include <cstring>
#include <optional>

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

// Days since 1970-01-01 of a date of the Gregorian calendar, and back (H. Hinnant's
// algorithms, exact for every date).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

struct Civil {
  int64_t year;
  int month, day;
};
Civil CivilFromDays(int64_t z) {
  z += 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (month <= 2), month, day};
}

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// The local time minus the UTC time at t as localtime_r breaks it down, or nothing where it
// cannot, or for a year that is not of four digits.
std::optional<int64_t> OffsetAt(int64_t t) {
  time_t tt = static_cast<time_t>(t);
  struct tm local {};
  if (localtime_r(&tt, &local) == nullptr) return std::nullopt;
  int64_t year = int64_t{local.tm_year} + 1900;
  if (year < 1000 || year > 9999) return std::nullopt;
  int64_t civil = DaysFromCivil(year, local.tm_mon + 1, local.tm_mday) * kSecondsPerDay +
                  local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  return civil - t;
}

char Digit(int n) { return static_cast<char>('0' + n); }

}  // namespace

const LocalDays::DayOffset& LocalDays::DayOf(int64_t number) {
  DayOffset& d = days_[static_cast<size_t>(number & (static_cast<int64_t>(days_.size()) - 1))];
  if (d.number == number) return d;
  d.number = number;
  // Changes of the offset (summer time, a leap second where the zone counts them) are never
  // two in one day: one offset at both ends holds all day.
  int64_t first = number * kSecondsPerDay, last = first + kSecondsPerDay - 1;
  std::optional<int64_t> at = OffsetAt(first), end = OffsetAt(last);
  d.even = at && end && *at == *end;
  d.offset = at.value_or(0);
  return d;
}

std::string_view LocalDays::Text(int64_t unixSeconds, bool withTime) {
  // Years 1 to 9999 (UTC) only: no sum below can overflow, and only years of four digits are
  // ever taken from here.
  constexpr int64_t kFirst = -62135596800, kLast = 253402300799;
  const DayOffset* d = unixSeconds >= kFirst && unixSeconds <= kLast
                           ? &DayOf(FloorDiv(unixSeconds, kSecondsPerDay))
                           : nullptr;
  if (d == nullptr || !d->even) {
    other_ = withTime ? DayTimeText(unixSeconds) : DayText(unixSeconds);
    return other_;
  }
  int64_t local = unixSeconds + d->offset;
  int64_t day = FloorDiv(local, kSecondsPerDay);
  int second = static_cast<int>(local - day * kSecondsPerDay);
  Civil c = CivilFromDays(day);
  int year = static_cast<int>(c.year);
  char text[sizeof text_] = {Digit(c.day / 10),
                             Digit(c.day % 10),
                             '.',
                             Digit(c.month / 10),
                             Digit(c.month % 10),
                             '.',
                             Digit(year / 1000),
                             Digit(year / 100 % 10),
                             Digit(year / 10 % 10),
                             Digit(year % 10),
                             ' ',
                             Digit(second / 36000),
                             Digit(second / 3600 % 10),
                             ':',
                             Digit(second / 600 % 6),
                             Digit(second / 60 % 10)};
  std::memcpy(text_, text, sizeof text_);
  return std::string_view(text_, withTime ? 16 : 10);
}

std::string DayText(int64_t unixSeconds) { return Formatted(unixSeconds, "%d.%m.%Y"); }
std::string DayTimeText(int64_t unixSeconds) { return Formatted(unixSeconds, "%d.%m.%Y %H:%M"); }
std::string StandOf(int64_t unixSeconds) { return Formatted(unixSeconds, "%y%m"); }
std::string MonthYearText(int64_t unixSeconds) { return Formatted(unixSeconds, "%m/%y"); }

bool StandBefore(std::string_view stand, std::string_view month) {
  int listed = MonthNumber(stand);
  return listed < 0 || listed < MonthNumber(month);
}

}  // namespace hop
