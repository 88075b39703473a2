// The local dates and the comparison of a list's Stand with the month last heard.
#include "heard/heard_dates.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace hop {
namespace {

class LocalTime : public ::testing::Test {
 protected:
  void TearDown() override {
    setenv("TZ", "UTC", 1);
    tzset();
  }
  static void Zone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }
};

// 31.12.2026 23:30 UTC is already January in Berlin: the Stand and "MM/JJ" follow local time.
TEST_F(LocalTime, TextsFollowTheLocalTimeZone) {
  const int64_t t = 1798759800;
  Zone("UTC");
  EXPECT_EQ(DayText(t), "31.12.2026");
  EXPECT_EQ(DayTimeText(t), "31.12.2026 23:30");
  EXPECT_EQ(StandOf(t), "2612");
  EXPECT_EQ(MonthYearText(t), "12/26");
  Zone("Europe/Berlin");
  EXPECT_EQ(DayText(t), "01.01.2027");
  EXPECT_EQ(DayTimeText(t), "01.01.2027 00:30");
  EXPECT_EQ(StandOf(t), "2701");
  EXPECT_EQ(MonthYearText(t), "01/27");
  EXPECT_EQ(DayTimeText(1782907200), "01.07.2026 14:00");  // summer time, UTC+2
}

// The report's dates, worked out once a day, are those of DayText and DayTimeText for every
// time: in zones with summer time (the days it begins and ends among them), with offsets of
// half and quarter hours, with a day left out, with leap seconds, and at the ends of the years
// of four digits and beyond.
TEST_F(LocalTime, DaysWorkedOutOnceADayAreTheSameAsTimeByTime) {
  std::vector<int64_t> times;
  // Every 7 minutes and 13 seconds through 2026 and 2027, in a jumbled order as a report has
  // them (a day asked again after others).
  for (int64_t t = 1767225600; t < 1830297600; t += 433) times.push_back(t);
  for (size_t i = 0; i + 1 < times.size(); i += 3) std::swap(times[i], times[times.size() - 1 - i]);
  // The leap second at the end of 2016 (in a zone that counts them, 26 seconds later).
  for (int64_t t = 1483228700; t < 1483228900; ++t) times.push_back(t);
  for (int64_t t :
       {int64_t{0}, int64_t{-1}, int64_t{-86401}, int64_t{1293839999}, int64_t{1325239200},
        int64_t{1325376000}, int64_t{-62135596800}, int64_t{-62135596801}, int64_t{253402300799},
        int64_t{253402300800}, int64_t{-30610224000}, int64_t{-30610224001}, int64_t{99999999999},
        INT64_MIN, INT64_MAX, int64_t{1483228799}, int64_t{1483228800}})
    times.push_back(t);
  for (const char* zone : {"UTC", "Europe/Berlin", "America/St_Johns", "Asia/Kathmandu",
                           "Australia/Lord_Howe", "Pacific/Apia", "right/Europe/Berlin"}) {
    Zone(zone);
    LocalDays days;
    size_t differ = 0;
    for (int64_t t : times) {
      std::string day(days.Day(t)), dayTime(days.DayTime(t));
      if (day != DayText(t) || dayTime != DayTimeText(t)) {
        if (++differ <= 3)
          ADD_FAILURE() << zone << " " << t << ": " << dayTime << " / " << DayTimeText(t);
      }
    }
    EXPECT_EQ(differ, 0u) << zone;
  }
}

TEST(StandBefore, ComparesMonthsAcrossTheCentury) {
  struct Case {
    const char* stand;
    const char* month;
    bool before;
  } cases[] = {
      {"2601", "2701", true},  {"2612", "2701", true}, {"2701", "2701", false},
      {"2702", "2701", false}, {"9312", "2701", true}, {"9312", "9401", true},
      {"0001", "9912", false}, {"7001", "6912", true}, {"6912", "7001", false},
      {"    ", "2701", true},  {"2613", "2701", true}, {"2600", "2701", true},
      {"26 1", "2701", true},  {"261", "2701", true},  {"27010", "2701", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StandBefore(c.stand, c.month), c.before) << c.stand << " vs " << c.month;
}

}  // namespace
}  // namespace hop
