// The dates and times that the report, the JSON and the update proposal show, all in local time:
// "03.01.2027", "03.01.2027 14:05", the YYMM of a list's Stand ("2701") and "01/27".
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace hop {

inline constexpr int64_t kSecondsPerDay = 86400;

std::string DayText(int64_t unixSeconds);        // "TT.MM.JJJJ"
std::string DayTimeText(int64_t unixSeconds);    // "TT.MM.JJJJ HH:MM"
std::string StandOf(int64_t unixSeconds);        // "JJMM", the month of that moment
std::string MonthYearText(int64_t unixSeconds);  // "MM/JJ"

// True when a list's Stand names an earlier month than `month` (a StandOf). A Stand that is no
// date YYMM with a month 01 to 12 (blank, for one) counts as earlier; years 70 to 99 are 19YY,
// the others 20YY.
bool StandBefore(std::string_view stand, std::string_view month);

}  // namespace hop
