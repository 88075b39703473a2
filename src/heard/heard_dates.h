// The dates and times that the report, the JSON and the update proposal show, all in local time:
// "03.01.2027", "03.01.2027 14:05", the YYMM of a list's Stand ("2701") and "01/27".
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace hop {

inline constexpr int64_t kSecondsPerDay = 86400;

std::string DayText(int64_t unixSeconds);        // "TT.MM.JJJJ"
std::string DayTimeText(int64_t unixSeconds);    // "TT.MM.JJJJ HH:MM"
std::string StandOf(int64_t unixSeconds);        // "JJMM", the month of that moment
std::string MonthYearText(int64_t unixSeconds);  // "MM/JJ"

// DayText and DayTimeText for many times, put at the end of a text: the zone's offset is asked
// once a day of them, where it is the same all that day, not once a time (which a report of
// thousands of lines would feel). Any other day is asked time by time, as DayText does.
class LocalDays {
 public:
  // The text, valid until the next call.
  std::string_view Day(int64_t unixSeconds) { return Text(unixSeconds, false); }
  std::string_view DayTime(int64_t unixSeconds) { return Text(unixSeconds, true); }

 private:
  struct DayOffset {
    int64_t number = INT64_MIN;  // days since 1970-01-01 UTC; INT64_MIN: not asked yet
    int64_t offset = 0;          // local minus UTC, in seconds
    bool even = false;           // the offset holds all day
  };
  std::string_view Text(int64_t unixSeconds, bool withTime);
  const DayOffset& DayOf(int64_t number);
  std::array<DayOffset, 512> days_{};  // by the day's number modulo their count
  char text_[16];
  std::string other_;  // the text of a time asked for time by time
};

// True when a list's Stand names an earlier month than `month` (a StandOf). A Stand that is no
// date YYMM with a month 01 to 12 (blank, for one) counts as earlier; years 70 to 99 are 19YY,
// the others 20YY.
bool StandBefore(std::string_view stand, std::string_view month);

}  // namespace hop
