/*
 * Pins the exact bytes that ShowStatistics and ShowHelp produce in both output modes. Each case
 * builds a TestViewer on a data directory fixture, calls one function, and compares either the
 * console text or the list of hand-overs the host received. The statistics cases must load the
 * fast-load file first, because the counts and the memory figure come from that load; the help
 * cases run without loading.
 */
#include "viewer/core/statistics_help.h"

#include <gtest/gtest.h>

#include "viewer/core/fast_file.h"
#include "viewer/core/viewer_testing.h"

namespace hop {
namespace {

using test::DataDirFixture;
using test::FastFileBytes;
using test::HandOver;
using test::Link;
using test::Station;
using test::TestViewer;

TEST(ShowStatistics, BothForms) {
  // Two stations and two links take four places in each table, since places 0 and count + 1 are
  // spare: 100000 - 4 * 14 - 4 * 24 = 99848.
  DataDirFixture d(FastFileBytes({Station("QQ0AA"), Station("QQ0BB")}, {Link(1, 2), Link(2, 1)}));
  TestViewer local(d, 100000);
  ASSERT_TRUE(LoadFastFile(local.v));
  // 100000 less four index places of 14 bytes and four link places of 24.
  ShowStatistics(local.v);
  EXPECT_EQ(local.console.data,
            "Anzahl der Eintr\x84ge: 2 (max: 2500) - Anzahl der Links: 2 (max: 7000)\n"
            "Freier Speicher: noch 99848 Bytes \n\n");

  // The third argument puts the viewer in remote mode; the budget stays the same so both forms
  // must report the same figures.
  TestViewer remote(d, 100000, true);
  ASSERT_TRUE(LoadFastFile(remote.v));
  // Text left in the buffer must not appear in the hand-over, which shows that the answer replaces
  // it instead of being appended.
  remote.v.out.OutputBuffer = "pending";
  ShowStatistics(remote.v);
  std::vector<HandOver> expected = {
      {"\rAnzahl der Eintr\x84ge: 2 (max: 2500) - Anzahl der Links: 2 (max: 7000) \r"
       "Freier Speicher: noch 99848 Bytes \r",
       0, 0}};
  EXPECT_EQ(remote.host.got, expected);
}

TEST(ShowHelp, ConsoleIgnoresTheMenu) {
  // The usage text itself is compared in the end-to-end tests.
  DataDirFixture d("");
  TestViewer first(d);
  ShowHelp(first.v, 0);
  EXPECT_TRUE(first.console.data.starts_with("Anleitung: - HOPWATCH <Call>"));
  // The first newline ends the last usage line, the second is the blank line after the text.
  EXPECT_TRUE(first.console.data.ends_with(" sind m\x94glich !\n\n"));
  // 3 is outside the remote menus, yet the console must still print the full text, so the range
  // check has to stay behind the console branch.
  for (int menu : {1, 2, 3}) {
    TestViewer t(d);
    ShowHelp(t.v, menu);
    EXPECT_EQ(t.console.data, first.console.data) << menu;
  }
}

// Compares whole hand-over lists, so the split into blocks and their order count as well as the
// text. Only the first block of a menu starts with "\r". Menus 3 and -1, just outside the range,
// expect no hand-over at all.
TEST(ShowHelp, RemoteMenus) {
  struct Case {
    int menu;
    std::vector<HandOver> got;
  } cases[] = {
      {0,
       {{"\rInfo : Menue zur Abfrage von Rufzeichen, Frequenzen etc...\r"
         "Route: Menue zur Pfad-Berechnung von Digi zu Digi\r"
         "Stat : Statistik zur Speicherbelegung\r"
         "Quit : HOP-WATCH beenden\r",
         0, 0}}},
      {1,
       {{"\rCall  : Alle Informationen zu Call\r"
         "Prefix: Liste von Calls gem\x84\xE1 Prefix\r"
         "Freq  : Liste von Calls auf QRG\r"
         "Loc   : Umrechnung WW-Locator in Grad\r"
         "Main  : R\x81"
         "ckkehr ins Hauptmenu\r",
         0, 0}}},
      {2,
       {{"\rStart  : StartCall f\x81r Routenberechnung\r"
         "End    : ZielCall einer Route und Berechnung,\r",
         0, 0},
        {"Not_Via: Ausschlie\xE1"
         "en von Digi <Call> oder\r"
         "         Linkstrecke <Call1/Call2> mit Neuberechnung\r"
         "         Bis zu 15 \"Nicht-VIA\"-Angaben sind m\x94glich !\r"
         "         L\x94schen der Not_Via-Liste mit leerer Eingabe.\r",
         0, 0},
        {"Main   : R\x81"
         "ckkehr ins Hauptmenu\r",
         0, 0}}},
      {3, {}},
      {-1, {}},
  };
  DataDirFixture d("");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.menu);
    TestViewer t(d, 1 << 30, true);
    // For a valid menu this text must vanish from the first hand-over; for an invalid one it must
    // not be sent.
    t.v.out.OutputBuffer = "pending";
    ShowHelp(t.v, c.menu);
    EXPECT_EQ(t.host.got, c.got);
    // Remote help must leave the console empty.
    EXPECT_EQ(t.console.data, "");
  }
}

}  // namespace
}  // namespace hop
