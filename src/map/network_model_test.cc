/*
 * Compares the date, status and locator helpers with fixed expected results, including blank and
 * out-of-range input.
 */
#include "map/network_model.h"

#include <gtest/gtest.h>

namespace hop {
namespace {

TEST(NetworkModel, DatesAndStatusTexts) {
  EXPECT_EQ(DateText("9310"), "10/93");
  EXPECT_EQ(DateText("0512"), "12/05");
  EXPECT_EQ(DateText("    "), "");
  EXPECT_EQ(DateText(""), "");
  EXPECT_EQ(StationStatusText(0), "in Betrieb");
  EXPECT_EQ(StationStatusText(4), "per Draht");
  EXPECT_EQ(StationStatusText(5), "instabil");
  // 6 is also the default status of a MapStation, so a station without a known status shows no
  // word.
  EXPECT_EQ(StationStatusText(6), "");
  EXPECT_EQ(LinkStatusText(2), "im Test");
  EXPECT_EQ(LinkStatusText(3), "defekt");
  EXPECT_EQ(LinkStatusText(9), "");
}

TEST(NetworkModel, WellFormedLocators) {
  struct Case {
    const char* locator;
    // AA00AA and RR99XX are the lowest and highest accepted values; several of the false cases
    // step just outside one rule. The locator is printed on failure, as all cases share one check.
    bool ok;
  } cases[] = {
      {"JN48QM", true},  {"jn48qm", true},   {"AA00AA", true},
      {"RR99XX", true},  {"SA00AA", false},  // field letters end at R
      {"JN48QY", false},                     // subsquare letters end at X
      {"JNA8QM", false}, {"JN48Q1", false},  {"      ", false},
      {"JN48Q", false},  {"JN48QMX", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsWellFormedLocator(c.locator), c.ok) << c.locator;
}

}  // namespace
}  // namespace hop
