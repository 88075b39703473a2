/*
 * Exercises the loading of Hopwatch.FST, its six error codes with the user's message and the log
 * line, and the lookups over the loaded tables. A typical test writes a small fast-load file into
 * a data directory, changes files, time stamps or the memory budget, and then runs LoadFastFile on
 * a viewer made for that directory. LoadError turns the printed German message back into a code,
 * so the load tests cover the decision and its message together. Budget tests follow the places
 * taken one by one, and the later tests check that a failed or repeated load leaves neither old
 * records nor taken memory behind.
 */
#include "viewer/core/fast_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "viewer/core/viewer_testing.h"

namespace hop {
namespace {

using test::DataDirFixture;
using test::FastFileBytes;
using test::HandOver;
using test::Link;
using test::SetMtime;
using test::Station;
using test::TestViewer;
using test::WriteFile;

// The calls stand in ascending order, which the halving search of FindStation relies on. Station
// numbers are places counted from 1, so QQ0BB is station 2.
std::vector<StationRecord> ThreeStations() {
  return {Station("QQ0AA", "JN48QM"), Station("QQ0BB", "JO62QM"), Station("QQ1CC", "JN58TD")};
}

// Ascending by From and naming stations 1..3 only, otherwise a load with ThreeStations ends in
// error 6. Station 1 owns places 1 and 2, station 2 place 3, station 3 place 4.
std::vector<LinkRecord> FourLinks() { return {Link(1, 2), Link(1, 3), Link(2, 1), Link(3, 1)}; }

const char kClosing[] = "Programm kann nicht gestartet werden.";

TEST(LoadFastFile, LoadsIndexAndLinkTable) {
  DataDirFixture d(FastFileBytes(ThreeStations(), FourLinks()));
  TestViewer t(d);
  ASSERT_TRUE(LoadFastFile(t.v));
  // A good load writes nothing to the console; only ReportLoadError does.
  EXPECT_EQ(t.console.data, "");
  const FastFileTables& f = t.v.fast;
  EXPECT_EQ(f.StationCount, 3);
  EXPECT_EQ(f.LinkCount, 4);
  ASSERT_EQ(f.StationIndex.size(), 5u);  // places 0 .. count + 1
  ASSERT_EQ(f.LinkTable.size(), 6u);
  // Calls are held padded to nine characters, the only key length FindStation accepts.
  EXPECT_EQ(f.StationIndex[1].Call, "QQ0AA    ");
  EXPECT_EQ(f.StationIndex[3].Call, "QQ1CC    ");
  // Positions count from the start of the file: 4 header bytes, then 48 for each station record,
  // so record 3 starts at 4 + 2 * 48 = 100.
  EXPECT_EQ(f.StationIndex[1].RecordPos, 4u);
  EXPECT_EQ(f.StationIndex[3].RecordPos, 4u + 96u);
  // File record n lands at place n, since place 0 holds no record.
  EXPECT_EQ(f.LinkTable[2], Link(1, 3));
  EXPECT_EQ(f.LinkTable[4], Link(3, 1));
  EXPECT_EQ(t.v.StationBufferA.Call, "?");
  EXPECT_EQ(t.v.StationBufferB.Call, "?");
}

// Two zero counts are a valid file. Both tables still get their two extra places, so the lookups
// run over a count of 0 instead of stopping at an empty table.
TEST(LoadFastFile, EmptyNetworkLoads) {
  DataDirFixture d(FastFileBytes({}, {}));
  TestViewer t(d);
  ASSERT_TRUE(LoadFastFile(t.v));
  EXPECT_EQ(FindStation(t.v, "QQ0AA    "), 0);
  EXPECT_EQ(FindFirstLink(t.v, 1), 0);
  // The link table has a spare place 1 even without links; it must not be reported as a link of
  // station 0.
  EXPECT_EQ(FindFirstLink(t.v, 0), 0);
}

// Mirrors the local branch of ReportLoadError: an empty line, the message lines, an empty line,
// the closing sentence and one more empty line.
std::string ConsoleMessage(const std::vector<std::string>& lines) {
  std::string out = "\n";
  for (const std::string& l : lines) out += l + "\n";
  return out + "\n" + kClosing + "\n\n";
}

TEST(ReportLoadError, BothFormsOfEveryMessage) {
  // Some literals are split after \x94 because a hex escape swallows every hex digit that follows,
  // and the f's of "ffnet" are hex digits.
  struct Case {
    // Only message 5 prints s and l. Message 4 prints the fixed caps instead, with the link cap
    // halved: 7000 / 2 = 3500.
    int code, s, l;
    std::vector<std::string> console;
    // The text up to the closing sentence. That of code 6 ends without \r, so one \r stands before
    // the closing sentence there, and two stand in the other messages.
    std::string remote;
  } cases[] = {
      {1,
       0,
       0,
       {"Hopwatch.FST nicht gefunden.", "Starten Sie zuerst HOPBUILD, um diese Datei zu erzeugen."},
       "\rHopwatch.FST nicht gefunden.\rZuerst mu\xE1 HOPBUILD durchgef\x81hrt werden, um diese "
       "Datei zu erzeugen.\r"},
      {2,
       0,
       0,
       {"Hopwatch.FST ist nicht mehr aktuell.",
        "Starten Sie zuerst HOPBUILD, um diese Datei zu erneuern."},
       "\rHopwatch.FST ist nicht mehr aktuell.\rZuerst mu\xE1 HOPBUILD durchgef\x81hrt werden, um "
       "diese Datei zu erneuern.\r"},
      {3,
       0,
       0,
       {"Hopwatch.FST kann nicht ge\x94"
        "ffnet werden."},
       "\rHopwatch.FST kann nicht ge\x94"
       "ffnet werden.\r"},
      {4,
       0,
       0,
       {"Zu viele Daten-Eintr\x84ge.", "Verkleinern Sie STN-Datei auf 2500 Eintr\x84ge bzw.",
        "LNK-Datei auf 3500 Eintr\x84ge."},
       "\rZu viele Daten-Eintr\x84ge.\rDie STN-Datei mu\xE1 auf 2500 Eintr\x84ge bzw.\rLNK-Datei "
       "auf 3500 Eintr\x84ge verkleinert werden.\r"},
      {5,
       17,
       4,
       {"Speicher zu klein f\x81r alle Eintr\x84ge.",
        "Verkleinern Sie STN-Datei auf 17 Eintr\x84ge bzw.", "LNK-Datei auf 4 Eintr\x84ge."},
       "\rSpeicher zu klein f\x81r alle Eintr\x84ge.\rDie STN-Datei mu\xE1 auf 17 Eintr\x84ge "
       "bzw.\rLNK-Datei auf 4 Eintr\x84ge verkleinert werden.\r"},
      {6,
       0,
       0,
       {"Inkonsistente oder gar keine Daten vorhanden.",
        "Zuerst mu\xE1 HOPBUILD.EXE neu durchgef\x81hrt werden."},
       "\rInkonsistente oder gar keine Daten vorhanden.\rZuerst mu\xE1 HOPBUILD.EXE auf DOS-Ebene "
       "neu aufgerufen werden."},
  };
  // ReportLoadError formats its arguments and reads no file, so an empty fast-load file will do.
  DataDirFixture d("");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // A new viewer for each case, so that the console holds the text of this message alone.
    TestViewer local(d);
    ReportLoadError(local.v, c.code, c.s, c.l);
    EXPECT_EQ(local.console.data, ConsoleMessage(c.console));
    EXPECT_TRUE(local.host.got.empty());

    TestViewer remote(d, 1 << 30, true);
    remote.v.out.OutputBuffer = "pending prompt";  // a whole message replaces it
    ReportLoadError(remote.v, c.code, c.s, c.l);
    std::string text = c.remote + "\r" + kClosing + "\r";
    // The whole message goes out in one hand-over, without the pending prompt.
    EXPECT_EQ(remote.host.got, (std::vector<HandOver>{{text, 0, 0}}));
    EXPECT_EQ(remote.console.data, "");
    EXPECT_EQ(remote.v.out.OutputBuffer, "");
  }
}

// The error code a load gives, read back from the first line of its console message.
int LoadError(TestViewer& t) {
  // The console keeps the text of earlier loads, and the comparison below looks only at its start.
  t.console.data.clear();
  if (LoadFastFile(t.v)) return 0;
  // The leading \n is the empty line printed first. Each prefix stops before the first non-ASCII
  // byte of its message and is still long enough to tell the six apart.
  const char* firstLines[] = {"\nHopwatch.FST nicht gefunden.",
                              "\nHopwatch.FST ist nicht mehr aktuell.",
                              "\nHopwatch.FST kann nicht ge",
                              "\nZu viele Daten-Eintr",
                              "\nSpeicher zu klein",
                              "\nInkonsistente oder gar keine Daten"};
  for (int code = 1; code <= 6; ++code)
    if (t.console.data.starts_with(firstLines[code - 1])) return code;
  // No case expects -1, so a failed load without a known message on the console fails its test.
  return -1;
}

// Sets access and modification time alike, to the nanosecond. An ASSERT that fails in here leaves
// only this helper, and the calling test goes on.
void SetMtimeNs(const std::string& path, long sec, long nsec) {
  timespec times[2] = {{sec, nsec}, {sec, nsec}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(LoadFastFile, MissingFileIsError1) {
  DataDirFixture d(FastFileBytes(ThreeStations(), FourLinks()));
  unlink((d.dir / "Hopwatch.FST").c_str());
  TestViewer t(d);
  EXPECT_EQ(LoadError(t), 1);
  // A directory of that name is no file either.
  mkdir((d.dir / "Hopwatch.FST").c_str(), 0755);
  // The check by name wants a regular file, so the load ends here before anything is opened.
  EXPECT_EQ(LoadError(t), 1);
}

// LoadTables takes its path from files.FileName, which has to come back with the name as it stands
// on disk.
TEST(LoadFastFile, NameInOtherLetterCaseIsFound) {
  DataDirFixture d(FastFileBytes(ThreeStations(), FourLinks()));
  ASSERT_EQ(rename((d.dir / "Hopwatch.FST").c_str(), (d.dir / "HOPWATCH.FST").c_str()), 0);
  TestViewer t(d);
  EXPECT_EQ(LoadError(t), 0);
  StationRecord r;
  ReadStationRecord(t.v, 2, r);
  EXPECT_EQ(r.Call, "QQ0BB    ");
}

// Equal stamps count as out of date, for either list on its own.
TEST(LoadFastFile, TimeStampsMustBeStrictlyNewer) {
  struct Case {
    const char* what;
    // Nanoseconds decide only when the seconds are equal: 1999 s with 999999999 ns is older than
    // 2000 s with 500 ns, although its second figure is larger.
    long stnSec, stnNs, lnkSec, lnkNs;
    bool removeLinkList;
    int error;
  } cases[] = {
      {"both older", 1999, 999999999, 1999, 999999999, false, 0},
      {"station list equal", 2000, 500, 1000, 0, false, 2},
      {"link list equal", 1000, 0, 2000, 500, false, 2},
      {"station list newer by a nanosecond", 2000, 501, 1000, 0, false, 2},
      {"link list newer", 1000, 0, 2001, 0, false, 2},
      {"older by a nanosecond", 2000, 499, 2000, 499, false, 0},
      {"missing link list is not compared", 1000, 0, 0, 0, true, 0},
      {"missing link list, station list equal", 2000, 500, 0, 0, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataDirFixture d(FastFileBytes(ThreeStations(), FourLinks()));
    // The fixed point for all rows: the fast-load file stands at 2000 s and 500 ns, and only the
    // lists move around it.
    SetMtimeNs(d.dir / "Hopwatch.FST", 2000, 500);
    SetMtimeNs(d.dir / "Hopwatch.STN", c.stnSec, c.stnNs);
    // A list that is not there has no stamp and is left out of the comparison; the zeros in its
    // row are never used.
    if (c.removeLinkList)
      unlink((d.dir / "Hopwatch.LNK").c_str());
    else
      SetMtimeNs(d.dir / "Hopwatch.LNK", c.lnkSec, c.lnkNs);
    TestViewer t(d);
    EXPECT_EQ(LoadError(t), c.error);
  }
}

// The stamp can be read by name without permission to open the file. The time check therefore
// comes first, and an unreadable file that is also out of date would give error 2, not 3.
TEST(LoadFastFile, FileThatCannotBeOpenedIsError3) {
  DataDirFixture d(FastFileBytes(ThreeStations(), FourLinks()));
  TestViewer t(d);
  // Starts as true so that the check for false below also proves that the load ran.
  bool loaded = true;
  EXPECT_FALSE(
      test::WithUnreadableFile(d.dir / "Hopwatch.FST", [&] { loaded = LoadFastFile(t.v); }));
  EXPECT_FALSE(loaded);
  EXPECT_TRUE(
      t.console.data.starts_with("\nHopwatch.FST kann nicht ge\x94"
                                 "ffnet werden.\n"));
}

TEST(LoadFastFile, CountsAboveCapacityAreError4) {
  struct Case {
    // The caps themselves are allowed: 2500 stations and 7000 links pass the count check and the
    // memory step, and fail only at the missing records. One more of either, or a negative count,
    // is error 4.
    int stations, links, error;
  } cases[] = {
      {2501, 0, 4}, {0, 7001, 4}, {-1, 0, 4}, {0, -2, 4}, {2500, 7000, 6}, {0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.stations) + "/" + std::to_string(c.links));
    // No records behind the counts: a count that passes reaches the read and error 6.
    DataDirFixture d(FastFileBytes({}, {}, c.stations, c.links));
    TestViewer t(d);
    EXPECT_EQ(LoadError(t), c.error);
  }
}

TEST(LoadFastFile, SmallMemoryIsError5WithTheFiguresReached) {
  // Index places cost 14 bytes and are taken while 28 are free; link places 24 while 48 are.
  // Three stations need places 0..4 (70 bytes), four links places 0..5.
  struct Case {
    int64_t budget;
    // These figures survive the clearing of the tables, because LoadFastFile keeps s and l in its
    // own variables and hands them to ReportLoadError after GiveBack.
    std::string figures;
  } cases[] = {
      // 60 -> 46 -> 32 -> 18: places 0..2 taken, S = 2, L = (4 + 1) / 2.
      {60, "STN-Datei auf 2 Eintr\x84ge bzw.\nLNK-Datei auf 2 Eintr\x84ge."},
      // Not even place 0: S = -1.
      {27, "STN-Datei auf -1 Eintr\x84ge bzw.\nLNK-Datei auf 2 Eintr\x84ge."},
      // Stations complete, then 100 -> 76 -> 52 -> 28: link places 0..2, L = 2 / 2, S = 3 + 1.
      {170, "STN-Datei auf 4 Eintr\x84ge bzw.\nLNK-Datei auf 1 Eintr\x84ge."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.budget);
    DataDirFixture d(FastFileBytes(ThreeStations(), FourLinks()));
    TestViewer t(d, c.budget);
    EXPECT_EQ(LoadError(t), 5);
    EXPECT_NE(t.console.data.find("Verkleinern Sie " + c.figures + "\n"), std::string::npos)
        << t.console.data;
  }
  // Exactly enough: 70 for the stations, then six link places need 6 * 24 + 24 free at the end.
  DataDirFixture d(FastFileBytes(ThreeStations(), FourLinks()));
  // The stations leave 168 bytes. The sixth link place is taken with exactly 48 free, the least
  // that still passes, and 24 remain.
  TestViewer t(d, 70 + 6 * 24 + 24);
  EXPECT_EQ(LoadError(t), 0);
  EXPECT_EQ(t.budget.LargestFreeBlock(), 24);
}

TEST(LoadFastFile, SpareStationPlaceMissing) {
  // 83 -> 69 -> 55 -> 41 -> 27: places 0..3, every station place but the spare one 4. No link
  // place is then taken: with links to hold that is refused, S = 3 and L = (4 + 1) / 2.
  DataDirFixture withLinks(FastFileBytes(ThreeStations(), FourLinks()));
  TestViewer t(withLinks, 83);
  EXPECT_EQ(LoadError(t), 5);
  EXPECT_NE(
      t.console.data.find("Verkleinern Sie STN-Datei auf 3 Eintr\x84ge bzw.\nLNK-Datei auf 2 "),
      std::string::npos)
      << t.console.data;
  // Without links nothing is missing.
  DataDirFixture noLinks(FastFileBytes(ThreeStations(), {}));
  TestViewer u(noLinks, 83);
  // With the station spare missing, TakeTables tries no link place and reports links + 1 as if
  // reached, so only the test for links > 0 could refuse the file, and here there are none.
  EXPECT_EQ(LoadError(u), 0);
  // The index is given its full count + 2 places whatever the budget allowed, so the last station
  // can be found.
  EXPECT_EQ(FindStation(u.v, "QQ1CC    "), 3);
}

TEST(LoadFastFile, SpareLinkPlaceMissing) {
  // Stations complete (70), then link places 0..4 (120) leave 47: the spare place 5 is not
  // taken, and every record still has its place.
  DataDirFixture d(FastFileBytes(ThreeStations(), FourLinks()));
  TestViewer t(d, 70 + 120 + 47);
  EXPECT_EQ(LoadError(t), 0);
  EXPECT_EQ(t.budget.LargestFreeBlock(), 47);
  // Place 4 is the last record, the one next to the missing spare.
  EXPECT_EQ(FindFirstLink(t.v, 3), 4);
}

TEST(LoadFastFile, RepeatedLoadsHoldTheSameMemory) {
  DataDirFixture d(FastFileBytes(ThreeStations(), FourLinks()));
  TestViewer t(d, 100000);
  ASSERT_TRUE(LoadFastFile(t.v));
  int64_t afterFirst = t.budget.LargestFreeBlock();
  // Each table takes its count plus two places: 5 * 14 + 6 * 24 = 214 bytes, leaving 99786.
  EXPECT_EQ(afterFirst, 100000 - 5 * 14 - 6 * 24);
  ASSERT_TRUE(LoadFastFile(t.v));
  // LoadFastFile gives back the previous tables before it takes new places; otherwise each load
  // would cost another 214 bytes.
  EXPECT_EQ(t.budget.LargestFreeBlock(), afterFirst);
  // A failed load gives back what the earlier one took as well.
  unlink((d.dir / "Hopwatch.FST").c_str());
  EXPECT_EQ(LoadError(t), 1);
  // Error 1 comes before any place is taken, so what returns here is the memory of the earlier
  // good load, given back at the start of the call.
  EXPECT_EQ(t.budget.LargestFreeBlock(), 100000);
}

TEST(LoadFastFile, DamagedFilesAreError6) {
  std::string good = FastFileBytes(ThreeStations(), FourLinks());
  struct Case {
    const char* what;
    // The cuts follow the layout: 4 + 3 * 48 = 148 bytes end right after the last station, 100
    // after the second. A header of 3 bytes leaves both counts 0, which would pass as an empty
    // network if the short read were not remembered.
    std::string bytes;
  } cases[] = {
      {"one byte short", good.substr(0, good.size() - 1)},
      {"links missing", good.substr(0, 4 + 3 * 48)},
      {"stations short", good.substr(0, 4 + 2 * 48)},
      {"header only half", good.substr(0, 3)},
      {"empty file", ""},
      {"From 0", FastFileBytes(ThreeStations(), {Link(0, 2), Link(1, 3)})},
      {"From beyond the stations", FastFileBytes(ThreeStations(), {Link(1, 2), Link(4, 1)})},
      {"To 0", FastFileBytes(ThreeStations(), {Link(1, 0)})},
      {"To beyond the stations", FastFileBytes(ThreeStations(), {Link(1, 4)})},
      {"negative To", FastFileBytes(ThreeStations(), {Link(1, -3)})},
      {"not ascending by From", FastFileBytes(ThreeStations(), {Link(2, 1), Link(1, 2)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataDirFixture d(c.bytes);
    TestViewer t(d);
    EXPECT_EQ(LoadError(t), 6);
  }
}

// The sysop's log names the file and the system's own words for what failed (a directory that
// may not be searched is not "not found"), while the user's German message stays as it is.
TEST(LoadFastFile, TheReportForTheLogNamesTheFileAndTheReason) {
  std::string good = FastFileBytes(ThreeStations(), FourLinks());
  const std::string fst = "/Hopwatch.FST";
  struct Case {
    const char* what;
    // Runs on the finished directory before the viewer is made, and changes it into the state the
    // row describes.
    std::function<void(const std::string& dir)> make;
    std::string report;  // DIR stands for the data directory
    int64_t budget = 1 << 30;
    const char* locked = nullptr;  // this file or folder in DIR unreadable during the load
  } cases[] = {
      {"missing", [&](const std::string& d) { unlink((d + fst).c_str()); },
       "load error 1: Hopwatch.FST not found: DIR/Hopwatch.FST: No such file or directory"},
      {"a directory",
       [&](const std::string& d) {
         unlink((d + fst).c_str());
         mkdir((d + fst).c_str(), 0755);
       },
       "load error 1: Hopwatch.FST not found: DIR/Hopwatch.FST: Is a directory"},
      {"in a folder that may not be searched",
       [&](const std::string& d) {
         mkdir((d + "/locked").c_str(), 0755);
         rename((d + fst).c_str(), (d + "/locked/Hopwatch.FST").c_str());
         // The name stays in the data directory but leads through the locked folder, so looking up
         // the file fails with the system's permission error rather than with "No such file".
         ASSERT_EQ(symlink("locked/Hopwatch.FST", (d + fst).c_str()), 0);
       },
       "load error 1: Hopwatch.FST not found: DIR/Hopwatch.FST: Permission denied", 1 << 30,
       "locked"},
      {"unreadable", [](const std::string&) {},
       "load error 3: Hopwatch.FST cannot be opened: DIR/Hopwatch.FST: Permission denied", 1 << 30,
       "Hopwatch.FST"},
      {"link list newer", [](const std::string& d) { test::SetMtime(d + "/Hopwatch.LNK", 3000); },
       "load error 2: Hopwatch.FST is not newer than the lists: DIR/Hopwatch.FST is not newer "
       "than DIR/Hopwatch.LNK"},
      {"too many stations",
       [](const std::string& d) {
         WriteFile(d + "/Hopwatch.FST", FastFileBytes({}, {}, 2501, 0));
         // The stamp must stay above those of both lists, or error 2 would come before the error
         // this row expects.
         SetMtime(d + "/Hopwatch.FST", 2000);
       },
       "load error 4: more stations or links than the viewer takes: DIR/Hopwatch.FST counts "
       "2501 stations and 0 link records"},
      {"small memory", [](const std::string&) {},
       "load error 5: not enough memory for all entries: DIR/Hopwatch.FST: no memory for 3 "
       "stations and 4 link records",
       60},
      {"one byte short",
       [&](const std::string& d) {
         WriteFile(d + fst, good.substr(0, good.size() - 1));
         SetMtime(d + fst, 2000);
       },
       "load error 6: inconsistent data, or none: DIR/Hopwatch.FST: shorter than its 3 stations "
       "and 4 link records"},
      {"header cut",
       [&](const std::string& d) {
         WriteFile(d + fst, good.substr(0, 3));
         SetMtime(d + fst, 2000);
       },
       "load error 6: inconsistent data, or none: DIR/Hopwatch.FST: shorter than the counts at "
       "its head"},
      {"a link to no station",
       [&](const std::string& d) {
         WriteFile(d + fst, FastFileBytes(ThreeStations(), {Link(1, 2), Link(1, 4)}));
         SetMtime(d + fst, 2000);
       },
       "load error 6: inconsistent data, or none: DIR/Hopwatch.FST: link record 2 names station "
       "4 of 3"},
      {"links out of order",
       [&](const std::string& d) {
         WriteFile(d + fst, FastFileBytes(ThreeStations(), {Link(2, 1), Link(1, 2)}));
         SetMtime(d + fst, 2000);
       },
       "load error 6: inconsistent data, or none: DIR/Hopwatch.FST: link record 2 is out of the "
       "order of its first station"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataDirFixture d(good);
    const std::string dir = d.dir.path();
    c.make(dir);
    TestViewer t(d, c.budget);
    int error = 0;
    if (c.locked != nullptr)
      test::WithUnreadableFile(dir + "/" + c.locked, [&] { error = LoadError(t); });
    else
      error = LoadError(t);
    // "load error " is 11 characters long, so index 11 is the digit. LoadError read its code from
    // the German message, which ties both texts to one code.
    EXPECT_EQ(error, c.report[11] - '0');  // the user's message is that of the code
    std::string report = c.report;
    // Replaces each DIR, two of them in the row for error 2. The search starts again at the front
    // every time, so the directory's own path must not contain DIR.
    for (size_t at; (at = report.find("DIR")) != std::string::npos;) report.replace(at, 3, dir);
    EXPECT_EQ(LoadErrorReport(t.v.fast), report);
  }
  // A load that succeeds leaves nothing to report, also after one that failed.
  DataDirFixture d(good);
  TestViewer t(d, 60);
  EXPECT_FALSE(LoadFastFile(t.v));
  // The failed load has already returned its places, so this adds to the full 60 bytes and the
  // same file now fits.
  t.v.budget.Give(1 << 20);
  EXPECT_TRUE(LoadFastFile(t.v));
  // The next load resets the tables, and the stored error with them, before it does anything else.
  EXPECT_EQ(LoadErrorReport(t.v.fast), "");
}

// Nothing of a refused file may be used: after any failed load (even one following a good
// load) the tables are empty, the lookups find nothing and the memory is given back.
TEST(LoadFastFile, FailedLoadLeavesEmptyTables) {
  std::string good = FastFileBytes(ThreeStations(), FourLinks());
  struct Case {
    const char* what;
    std::string bytes;
    // With 100 bytes the five station places leave 30, less than the 48 a link place asks for, so
    // the links are refused.
    int64_t budget;
    int error;
  } cases[] = {
      {"counts above capacity", FastFileBytes({}, {}, 3000, 0), 100000, 4},
      {"memory for the stations only", good, 100, 5},
      {"links missing", good.substr(0, 4 + 3 * 48), 100000, 6},
      {"link to no station", FastFileBytes(ThreeStations(), {Link(1, 4)}), 100000, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataDirFixture d(good);
    TestViewer t(d, c.budget);
    // A good load first, where the budget allows it.
    if (c.error != 5) {
      ASSERT_TRUE(LoadFastFile(t.v));
    }
    WriteFile(d.dir / "Hopwatch.FST", c.bytes);
    SetMtime(d.dir / "Hopwatch.FST", 3000);
    EXPECT_EQ(LoadError(t), c.error);
    // LoadTables had already stored the counts from the header, 3000 stations in the first row;
    // the second GiveBack sets them back to 0.
    EXPECT_EQ(t.v.fast.StationCount, 0);
    EXPECT_EQ(t.v.fast.LinkCount, 0);
    EXPECT_FALSE(t.v.fast.loaded);
    EXPECT_EQ(FindStation(t.v, "QQ0AA    "), 0);
    EXPECT_EQ(FindFirstLink(t.v, 1), 0);
    EXPECT_EQ(t.budget.LargestFreeBlock(), c.budget);
  }
}

// Any shorter prefix lacks a byte of the header, the stations or the links, so each length gives
// error 6. One viewer serves all rounds, so every load also starts from what a failed one left.
TEST(LoadFastFile, EveryTruncationIsRefusedWithoutHarm) {
  std::string good = FastFileBytes(ThreeStations(), FourLinks());
  DataDirFixture d(good);
  TestViewer t(d);
  for (size_t n = 0; n < good.size(); ++n) {
    WriteFile(d.dir / "Hopwatch.FST", good.substr(0, n));
    SetMtime(d.dir / "Hopwatch.FST", 2000);
    EXPECT_EQ(LoadError(t), 6) << n;
  }
}

TEST(ReadStationRecord, ReadsOnePlaceOfTheLoadedFile) {
  std::vector<StationRecord> stations = ThreeStations();
  stations[1].SysOp = "QQ9XY ";
  DataDirFixture d(FastFileBytes(stations, FourLinks()));
  TestViewer t(d);
  ASSERT_TRUE(LoadFastFile(t.v));
  // A marker in the target: for a number outside 1..3 the record must stay as it is, not turn into
  // "?" or an empty one.
  StationRecord r = Station("UNTOUCHED");
  // 4 is the spare index place, which exists in the table but belongs to no record.
  for (int n : {0, -1, 4, 32767}) {
    ReadStationRecord(t.v, n, r);
    EXPECT_EQ(r.Call, "UNTOUCHED") << n;
  }
  ReadStationRecord(t.v, 2, r);
  EXPECT_EQ(r, stations[1]);
  // The file emptied where it stands, then gone: the records are those of the load.
  WriteFile(d.dir / "Hopwatch.FST", "");
  // RecordPos less the header size gives the offset into the bytes kept by the load, here 100 - 4
  // = 96.
  ReadStationRecord(t.v, 3, r);
  EXPECT_EQ(r, stations[2]);
  unlink((d.dir / "Hopwatch.FST").c_str());
  ReadStationRecord(t.v, 1, r);
  EXPECT_EQ(r, stations[0]);
}

TEST(ReadStationRecord, TheLoadCreatesTheBuffersWithTheQuestionMark) {
  DataDirFixture d(FastFileBytes(ThreeStations(), FourLinks()));
  TestViewer t(d);
  // TakeTables resets both buffers, so no record from before the load shows through. It runs only
  // after the count check, so errors 1 to 4 leave the buffers alone.
  t.v.StationBufferA = Station("OLD");
  t.v.StationBufferB = Station("OLD");
  ASSERT_TRUE(LoadFastFile(t.v));
  EXPECT_EQ(t.v.StationBufferA.Call, "?");
  EXPECT_EQ(t.v.StationBufferB.Call, "?");
}

TEST(FindStation, HalvingSearchOverTheIndex) {
  std::vector<StationRecord> stations = {Station("QQ0AA"),
                                         Station("QQ0AB"),
                                         Station("QQ0AB"),
                                         Station("QQ0AB"),
                                         Station("QQ0AC"),
                                         Station("QQ0ABC"),
                                         Station("QQ1A"),
                                         Station("QQ\x9A"
                                                 "X"),
                                         Station("QQ\x9A"
                                                 "Y")};
  // Keep the list in byte order.
  std::sort(stations.begin(), stations.end(),
            [](const StationRecord& a, const StationRecord& b) { return a.Call < b.Call; });
  DataDirFixture d(FastFileBytes(stations, {}));
  TestViewer t(d);
  ASSERT_TRUE(LoadFastFile(t.v));
  // The expected place by a plain walk from the front, independent of the halving search: the
  // first match, counted from 1, or 0. After sorting, QQ0AB fills places 2 to 4 and must give 2,
  // QQ0ABC is 5 and QQ0AC is 6.
  auto place = [&](const std::string& call) {
    for (size_t i = 0; i < stations.size(); ++i)
      if (stations[i].Call == call) return static_cast<int>(i) + 1;
    return 0;
  };
  struct Case {
    // The key is upper-cased before the search, including \x81 to \x9A. A key of any length but
    // nine is refused without a search, even if it only lacks its padding.
    std::string key;
    int expected;
  } cases[] = {
      {"QQ0AB    ", place("QQ0AB    ")},  // first of three
      {"qq0abc   ", place("QQ0ABC   ")},
      {"QQ0ABC", 0},  // not 9 characters
      {"QQ0ABC    ", 0},
      {"qq\x81x     ", place("QQ\x9AX     ")},
      {"AAAAAAAAA", 0},
      {"ZZZZZZZZZ", 0},
      {"         ", 0},
      {"QQ0AD    ", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(FindStation(t.v, c.key), c.expected);
  }
  // Each stored call must lead to its first place, so all three equal entries give the same
  // number.
  for (const StationRecord& s : stations) EXPECT_EQ(FindStation(t.v, s.Call), place(s.Call));
}

TEST(FindFirstLink, FirstPlaceOfEachStation) {
  std::vector<StationRecord> stations = ThreeStations();
  stations.push_back(Station("QQ2DD"));
  // First places by station: 1 at place 1, 2 at 4, 3 at 5 and 4 at 7. Runs of several equal From
  // values make sure that the first is returned and not just any match.
  std::vector<LinkRecord> links = {Link(1, 2), Link(1, 3), Link(1, 4), Link(2, 1),
                                   Link(3, 1), Link(3, 4), Link(4, 1)};
  DataDirFixture d(FastFileBytes(stations, links));
  TestViewer t(d);
  ASSERT_TRUE(LoadFastFile(t.v));
  EXPECT_EQ(FindFirstLink(t.v, 1), 1);
  EXPECT_EQ(FindFirstLink(t.v, 2), 4);
  EXPECT_EQ(FindFirstLink(t.v, 3), 5);
  EXPECT_EQ(FindFirstLink(t.v, 4), 7);
  EXPECT_EQ(FindFirstLink(t.v, 0), 0);
  EXPECT_EQ(FindFirstLink(t.v, 5), 0);
  EXPECT_EQ(FindFirstLink(t.v, -1), 0);
  // A station without links between two with links.
  DataDirFixture gap(FastFileBytes(stations, {Link(1, 4), Link(1, 3), Link(3, 1), Link(4, 1)}));
  // The links of station 1 run from To 4 down to To 3, which the load accepts, since only From has
  // to ascend.
  TestViewer g(gap);
  ASSERT_TRUE(LoadFastFile(g.v));
  // The search ends between place 2 (From 1) and place 3 (From 3) and must give 0, not a
  // neighbour's place.
  EXPECT_EQ(FindFirstLink(g.v, 2), 0);
  EXPECT_EQ(FindFirstLink(g.v, 3), 3);
}

}  // namespace
}  // namespace hop
