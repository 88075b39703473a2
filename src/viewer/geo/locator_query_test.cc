/*
 * Runs ShowLocator on the same query and own locator twice, once for the console and once for a
 * remote session, and compares the complete output of both. Console text uses "\n" and arrives as
 * one string, while remote text uses "\r" and is recorded as separate hand-overs.
 */
#include "viewer/geo/locator_query.h"

#include <gtest/gtest.h>

#include "viewer/core/viewer_testing.h"

namespace hop {
namespace {

using test::DataDirFixture;
using test::HandOver;
using test::TestViewer;

// An own value of nullopt stands for an unset OWNQTH, which is distinct from an empty one. The
// remote list holds one hand-over when only the position is answered and two when distance and
// direction follow.
struct Case {
  const char* query;
  std::optional<std::string> own;
  std::string console;
  std::vector<HandOver> remote;
};

TEST(ShowLocator, BothChannels) {
  // The literal is split after \xF8 because a hex escape would otherwise swallow the digits that
  // follow it.
  const std::string jn48 =
      "Locator JN48QM   =  9\xF8"
      "22' Ost, 48\xF8"
      "31' Nord ";
  const Case cases[] = {
      {"JN48QM   ", std::nullopt, jn48 + "\n\n", {{"\r" + jn48 + "\r", 0, 0}}},
      {"JN48QM   ",
       "JO62QM",
       jn48 + "\n\nEntfernung zu JO62QM : 527 km\nRichtung von JO62QM aus : 214\xF8\n\n",
       {{"\r" + jn48 + "\r", 0, 0},
        {"Entfernung zu JO62QM : 527 km\rRichtung von JO62QM aus : 214\xF8\r", 0, 0}}},
      {"JN48QM   ",
       "jo62qm",
       jn48 + "\n\nEntfernung zu jo62qm : 527 km\nRichtung von jo62qm aus : 214\xF8\n\n",
       {{"\r" + jn48 + "\r", 0, 0},
        {"Entfernung zu jo62qm : 527 km\rRichtung von jo62qm aus : 214\xF8\r", 0, 0}}},
      // The same place: no course.
      {"JN48QM   ",
       "jn48qm",
       jn48 + "\n\nEntfernung zu jn48qm : 0 km\nRichtung von jn48qm aus : -\n\n",
       {{"\r" + jn48 + "\r", 0, 0},
        {"Entfernung zu jn48qm : 0 km\rRichtung von jn48qm aus : -\r", 0, 0}}},
      // A course a quarter of a degree west of north is printed as 360.
      {"JO48PM   ",
       "JN48QM",
       "Locator JO48PM   =  9\xF8"
       "17' Ost, 58\xF8"
       "31' Nord \n\nEntfernung zu JN48QM : 1112 km\nRichtung von JN48QM aus : 360\xF8\n\n",
       {{"\rLocator JO48PM   =  9\xF8"
         "17' Ost, 58\xF8"
         "31' Nord \r",
         0, 0},
        {"Entfernung zu JN48QM : 1112 km\rRichtung von JN48QM aus : 360\xF8\r", 0, 0}}},
      {"JN48QM   ", "JO62QMX", jn48 + "\n\n", {{"\r" + jn48 + "\r", 0, 0}}},
      {"JN48QM   ", "", jn48 + "\n\n", {{"\r" + jn48 + "\r", 0, 0}}},
      // Nine blanks (a remote user typed nothing): far off the globe, not determinable; the
      // course is meaningless but a number (179.05 by the formula).
      {"         ",
       "JO62QM",
       "Locator          = ??\xF8?"
       "?'??\xF8?"
       "?'\n\nEntfernung zu JO62QM : nicht bestimmbar\n"
       "Richtung von JO62QM aus : 179\xF8\n\n",
       {{"\rLocator          = ??\xF8?"
         "?'??\xF8?"
         "?'\r",
         0, 0},
        {"Entfernung zu JO62QM : nicht bestimmbar\rRichtung von JO62QM aus : 179\xF8\r", 0, 0}}},
  };
  // The lists and the fast-load file can be empty and shared by the cases, since ShowLocator uses
  // only QueryText, ownQth and out.
  DataDirFixture d("");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.query) + "/" + c.own.value_or("(unset)"));
    // Each case gets new viewers, so console.data and host.got start empty.
    TestViewer local(d);
    local.v.QueryText = c.query;
    local.v.ownQth = c.own;
    ShowLocator(local.v);
    EXPECT_EQ(local.console.data, c.console);

    TestViewer remote(d, 1 << 30, true);
    remote.v.QueryText = c.query;
    remote.v.ownQth = c.own;
    // Text left in the buffer must not show up in the first hand-over; this fails if ShowLocator
    // appends instead of replacing.
    remote.v.out.OutputBuffer = "pending";
    ShowLocator(remote.v);
    EXPECT_EQ(remote.host.got, c.remote);
    // A remote answer must leave nothing on the console.
    EXPECT_EQ(remote.console.data, "");
  }
}

}  // namespace
}  // namespace hop
