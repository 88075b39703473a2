// The local dates and the comparison of a list's Stand with the month last heard.
#include "heard/heard_dates.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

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
