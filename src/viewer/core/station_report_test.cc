/*
 * Checks the report on one call in both forms: as console text and, in remote mode, as the
 * sequence of texts handed to the host. A test writes a fast file and a station list into a data
 * directory, loads them into a viewer, sets the query and compares the output. The first tests
 * share one small set of records; later ones mostly build their own around a single rule. Remote
 * checks by index rely on the order of hand-overs: head lines, operators with locator, free texts
 * if present, frequencies, then links.
 */
#include "viewer/core/station_report.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "common/program_exit.h"
#include "viewer/core/fast_file.h"
#include "viewer/core/searches.h"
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

// Station 1 and 2: QQ0AA with two entries; 3 QQ0BB (no operator in its first entry, a further
// entry without frequency); 5 QQ1CC (no locator); 6 and 7 QQ1DD (no locator, no operator, no
// links, "-1.0").
std::vector<StationRecord> Records() {
  // The place in the returned vector, counted from 1, is the station number that the links use.
  // Entries of one call must stand next to each other, because the report walks on from the first
  // entry only until the call changes.
  StationRecord a1 = Station("QQ0AA", "JN48QM");
  a1.UserQrg = "  438.300";
  a1.SysOp = "QQ1XY ";
  a1.Hardware = 1;
  StationRecord a2 = a1;
  a2.EntryNo = 2;
  a2.UserQrg = "  144.850";
  a2.Baud = 9600;
  a2.SysOp = "QQ2ZZZ";
  // The report looks at the first entry's SysOp to decide whether to print operators at all. It is
  // blank here, so QQ9ZZ in the second entry must stay out of the report.
  StationRecord b1 = Station("QQ0BB", "JO62QM");
  b1.Status = 2;
  b1.Stand = "9402";
  b1.Type = 1;
  b1.Software = 6;
  b1.Hardware = 4;
  b1.UserQrg = "  438.225";
  StationRecord b2 = b1;
  b2.UserQrg = "         ";
  b2.Baud = 2400;
  b2.SysOp = "QQ9ZZ ";
  StationRecord c = Station("QQ1CC");
  StationRecord d = Station("QQ1DD");
  d.Status = 6;
  d.Software = 16;
  d.UserQrg = "     -1.0";
  StationRecord d2 = d;
  d2.UserQrg = "  438.400";
  return {a1, a2, b1, b2, c, d, d2};
}

// Links name a call by the number of its first entry: 1 is QQ0AA, 3 is QQ0BB, 5 is QQ1CC. Both
// connections are entered once from each end, and a report shows only those that start at its own
// station.
std::vector<LinkRecord> Links() {
  return {Link(1, 3, 0, 9600), Link(1, 5, 4, 1200), Link(3, 1, 0, 9600), Link(5, 1, 4, 1200)};
}

// The call fills the first nine characters of a line, padded with blanks, because that is the part
// compared with the query. QQ1CC has records but no line here, and QQ2EE has a line but no
// records.
const char kStationList[] =
    "QQ0AA    ,1,OK,9310,DI,FN,RM,  438.300,  1200,QQ1XY ,JN48QM,Hausberg,Einstieg 438.300\r\n"
    "QQ0BB    ,1,TE,9402,MB,OE,PC,  438.225,  1200,      ,JO62QM, Berlin , Mitte \r\n"
    "QQ1DD    , nur eine Zeile\r\n"
    "QQ2EE    ,1,OK,9310,DI,FN,RM,,,,,,\r\n";

// A data directory of its own for each test or pass, so that one which renames or replaces the
// files cannot disturb another.
struct Report {
  DataDirFixture dir{FastFileBytes(Records(), Links()), kStationList};
};

// Loads the files and sets the query, which must be padded to nine characters: "QQ0BB" alone would
// never equal the first nine characters of a line. A second call on the same viewer loads again.
// EXPECT is used because gtest's ASSERT macros need a function returning void.
Viewer& Loaded(TestViewer& t, const std::string& query) {
  EXPECT_TRUE(LoadFastFile(t.v));
  t.v.QueryText = query;
  return t.v;
}

TEST(ShowStationInfo, ConsoleForm) {
  Report r;
  TestViewer t(r.dir);
  ASSERT_TRUE(ShowStationInfo(Loaded(t, "QQ0BB    ")));
  // The literals are split after \xF8 because a hex escape would swallow the digits that follow.
  // The centre of JO62QM lies at 13 degrees 22.5 minutes east and 52 degrees 31.25 minutes north,
  // shown in whole minutes. The entry without a frequency keeps its columns: 9 blanks, 9 more for
  // the mode, then the baud figure in 6.
  EXPECT_EQ(t.console.data,
            "Informationen zu QQ0BB    (im Test)  Stand: 02/94\n"
            "Typ: Mailbox ,  Software: DXL-Node ,  Hardware: PC\n"
            "Locator: JO62QM = 13\xF8"
            "22' Ost, 52\xF8"
            "31' Nord \n"
            "QTH: Berlin  ,  Infos: Mitte \n"
            "Benutzer-Frequenzen: \n"
            "  438.225 duplex    1200 Baud\n"
            "                    2400 Baud\n"
            "\n"
            "Links    Locator   Distanz  Grad  Stand   Baud  Status\n"
            "QQ0AA     JN48QM    527 km  214\xF8  02/94   9600  in Betrieb \n"
            "\n");
  EXPECT_TRUE(t.host.got.empty());
}

TEST(ShowStationInfo, RemoteForm) {
  Report r;
  TestViewer t(r.dir, 1 << 30, true);
  // The head lines replace the buffer instead of appending to it, so text left from earlier output
  // must not reach the host.
  t.v.out.OutputBuffer = "left over";
  ASSERT_TRUE(ShowStationInfo(Loaded(t, "QQ0AA    ")));
  // The link heading waits in the buffer and leaves together with the first link line; the second
  // link is a hand-over of its own. Comparing the whole vector also shows that nothing follows the
  // last link.
  std::vector<HandOver> expected = {
      {"\rInformationen zu QQ0AA    (in Betrieb)  Stand: 10/93\r"
       "Typ: Digipeater ,  Software: Flexnet ,  Hardware: RMNC\r",
       0, 0},
      {"SysOp: QQ1XY , QQ2ZZZ,  Locator: JN48QM =  9\xF8"
       "22' Ost, 48\xF8"
       "31' Nord \r",
       0, 0},
      {"QTH: Hausberg ,  Infos: Einstieg 438.300\r", 0, 0},
      {"Benutzer-Frequenzen: \r  438.300 duplex    1200 Baud\r  144.850 simplex   9600 Baud\r", 0,
       0},
      {"\rLinks    Locator   Distanz  Grad  Stand   Baud  Status\r"
       "QQ0BB     JO62QM    527 km   31\xF8  02/94   9600  in Betrieb \r",
       0, 0},
      {"QQ1CC                ?? km   ??\xF8  02/94   1200  per Draht \r", 0, 0},
  };
  EXPECT_EQ(t.host.got, expected);
  EXPECT_EQ(t.console.data, "");
}

TEST(ShowStationInfo, RemoteWordsAndBlankFrequencyColumn) {
  Report r;
  TestViewer t(r.dir, 1 << 30, true);
  ASSERT_TRUE(ShowStationInfo(Loaded(t, "QQ0BB    ")));
  ASSERT_GE(t.host.got.size(), 4u);
  // Software code 6 reads XDL-Node here and DXL-Node on the console.
  EXPECT_EQ(t.host.got[0].text,
            "\rInformationen zu QQ0BB    (im Test)  Stand: 02/94\r"
            "Typ: Mailbox ,  Software: XDL-Node ,  Hardware: PC\r");
  // For an entry without a frequency the mode column is 10 blanks wide in remote mode and 9 on the
  // console, so 2400 stands one place further right than 1200.
  EXPECT_EQ(t.host.got[3].text,
            "Benutzer-Frequenzen: \r  438.225 duplex    1200 Baud\r"
            "                     2400 Baud\r");
}

TEST(ShowStationInfo, NoLocatorNoOperatorNoLinks) {
  Report r;
  // "-1.0" in the first entry: no frequency lines, whatever the second holds. A line with one
  // comma: QTH is the text before it.
  TestViewer remote(r.dir, 1 << 30, true);
  ASSERT_TRUE(ShowStationInfo(Loaded(remote, "QQ1DD    ")));
  std::vector<HandOver> expected = {
      {"\rInformationen zu QQ1DD      Stand: 10/93\r"
       "Typ: Digipeater ,  Software: DC-Cluster ,  Hardware: TNC\r",
       0, 0},
      {"Locator: unbekannt\r", 0, 0},
      {"QTH: QQ1DD     ,  Infos: nur eine Zeile\r", 0, 0},
      {"Benutzer-Frequenzen: \rkeine UserQRG\r", 0, 0},
  };
  // Four hand-overs and no link heading: the heading was put into the buffer, no link line sent
  // it, and it was then cleared. The empty buffer checked next shows the same.
  EXPECT_EQ(remote.host.got, expected);
  EXPECT_EQ(remote.v.out.OutputBuffer, "");

  TestViewer local(r.dir);
  ASSERT_TRUE(ShowStationInfo(Loaded(local, "QQ1DD    ")));
  // On the console lines go out at once, so here the link heading appears even though no link
  // follows it.
  EXPECT_EQ(local.console.data,
            "Informationen zu QQ1DD      Stand: 10/93\n"
            "Typ: Digipeater ,  Software: DX-Cluster ,  Hardware: TNC\n"
            "Locator: unbekannt\n"
            "QTH: QQ1DD     ,  Infos: nur eine Zeile\n"
            "Benutzer-Frequenzen: \n"
            "keine UserQRG\n"
            "\n"
            "Links    Locator   Distanz  Grad  Stand   Baud  Status\n"
            "\n");
}

TEST(ShowStationInfo, NotReported) {
  Report r;
  // Not in the list (the list compares as written: lower case does not match); in the list but
  // not in the loaded file.
  for (const char* query : {"QQ9XX    ", "qq0aa    ", "QQ0A     ", "QQ2EE    "}) {
    // "QQ0A" shows that a call is compared in full and does not match as the beginning of QQ0AA.
    // QQ2EE is turned away by the index before the list is read.
    SCOPED_TRACE(query);
    TestViewer t(r.dir, 1 << 30, true);
    EXPECT_FALSE(ShowStationInfo(Loaded(t, query)));
    EXPECT_TRUE(t.host.got.empty());
    TestViewer c(r.dir);
    EXPECT_FALSE(ShowStationInfo(Loaded(c, query)));
    EXPECT_EQ(c.console.data, "");
  }
}

// The station list as it was at the load could not be opened: the report ends with the
// system's report of that open. Once the load has opened it, the list's mode no longer matters.
TEST(ShowStationInfo, UnreadableStationListIsARuntimeError) {
  Report r;
  TestViewer t(r.dir);
  // The load itself still succeeds, as Loaded expects; the error surfaces only when the report
  // opens the list.
  std::optional<ProgramExit> caught = test::WithUnreadableFile(r.dir.dir / "Hopwatch.STN", [&] {
    Loaded(t, "QQ0AA    ");
    ShowStationInfo(t.v);
  });
  ASSERT_TRUE(caught.has_value());
  // EACCES is 13 on Linux, the number the message carries.
  EXPECT_EQ(caught->status, EACCES);
  EXPECT_TRUE(caught->message.starts_with("Runtime error 13: open ")) << caught->message;
  // The list is searched before the first line is printed, so a failure leaves no half report.
  EXPECT_EQ(t.console.data, "");

  TestViewer later(r.dir);
  Loaded(later, "QQ0AA    ");
  // Here the load ran before the list became unreadable, so the report must come out as usual.
  caught = test::WithUnreadableFile(r.dir.dir / "Hopwatch.STN", [&] { ShowStationInfo(later.v); });
  EXPECT_FALSE(caught.has_value());
  EXPECT_TRUE(later.console.data.starts_with("Informationen zu QQ0AA")) << later.console.data;
}

// Every record and free text of a run comes from the files of its load: both files renamed
// away and others put under their names (a rebuild with an added station, new texts), or
// replaced by directories, change no answer. The next load answers from the new files.
TEST(ShowStationInfo, AnswersFromTheFilesOfTheLoad) {
  std::vector<StationRecord> rebuilt = Records();
  // The added station moves all others up by one. Number 3, QQ0BB's first entry at the old load,
  // is QQ0AA's second entry in the new file, so mixing the old index with the new records would
  // show up at once. The links keep their old numbers, which is why the last checks look only at
  // the head line and the free texts.
  rebuilt.insert(rebuilt.begin(), Station("QQ0A"));
  rebuilt[3].Stand = "9912";  // QQ0BB's first record, now at place 4
  rebuilt[3].UserQrg = "  144.225";
  const std::string newList =
      "QQ0A     ,1,OK,9310,DI,FN,RM,,,,,Neu,Neu\r\n"
      "QQ0BB    ,1,TE,9912,MB,OE,PC,  144.225,  1200,      ,JO62QM,Potsdam,Anders\r\n";
  // The files are exchanged by renaming, not by writing into them: a file that is already open
  // stays the same file under its new name, whereas overwriting it would change what the viewer
  // reads. A failed ASSERT leaves only this lambda, not the test.
  auto rebuild = [&](const std::string& dir) {
    WriteFile(dir + "/new.FST", FastFileBytes(rebuilt, Links()));
    WriteFile(dir + "/new.STN", newList);
    ASSERT_EQ(rename((dir + "/Hopwatch.FST").c_str(), (dir + "/old.FST").c_str()), 0);
    ASSERT_EQ(rename((dir + "/Hopwatch.STN").c_str(), (dir + "/old.STN").c_str()), 0);
    ASSERT_EQ(rename((dir + "/new.FST").c_str(), (dir + "/Hopwatch.FST").c_str()), 0);
    ASSERT_EQ(rename((dir + "/new.STN").c_str(), (dir + "/Hopwatch.STN").c_str()), 0);
    // Fixed times make the pair independent of the clock, with the list older than the fast file.
    SetMtime(dir + "/Hopwatch.STN", 1000);
    SetMtime(dir + "/Hopwatch.FST", 2000);
  };
  // With directories under both names, opening either file again by name could not deliver its
  // contents.
  auto directories = [](const std::string& dir) {
    for (const char* name : {"Hopwatch.FST", "Hopwatch.STN"}) {
      std::filesystem::remove(dir + "/" + name);
      std::filesystem::create_directory(dir + "/" + name);
    }
  };
  for (bool remote : {false, true}) {
    // The reference answers come from an untouched directory. Reloading between the two questions
    // does no harm there, since the files stay the same.
    Report before;
    TestViewer expected(before.dir, 1 << 30, remote);
    ASSERT_TRUE(ShowStationInfo(Loaded(expected, "QQ0BB    ")));
    ListByFrequency(Loaded(expected, "438.2    "));
    using Change = std::function<void(const std::string&)>;
    for (const Change& change : {Change(rebuild), Change(directories)}) {
      Report r;
      TestViewer t(r.dir, 1 << 30, remote);
      // The load must come before the change, and no second load may follow. That is why the next
      // query is set directly in QueryText and not through Loaded.
      Loaded(t, "QQ0BB    ");
      change(r.dir.dir.path());
      ASSERT_TRUE(ShowStationInfo(t.v));
      t.v.QueryText = "438.2    ";
      ListByFrequency(t.v);
      EXPECT_EQ(t.console.data, expected.console.data) << remote;
      EXPECT_EQ(t.host.got, expected.host.got) << remote;
    }
  }
  Report r;
  TestViewer t(r.dir);
  Loaded(t, "QQ0BB    ");
  rebuild(r.dir.dir.path());
  // The same viewer loads once more and must drop what it held from the first load: Stand "9912"
  // now gives 12/99.
  ASSERT_TRUE(ShowStationInfo(Loaded(t, "QQ0BB    ")));
  EXPECT_TRUE(t.console.data.starts_with("Informationen zu QQ0BB    (im Test)  Stand: 12/99\n"))
      << t.console.data;
  EXPECT_NE(t.console.data.find("QTH: Potsdam ,  Infos: Anders\n"), std::string::npos)
      << t.console.data;
}

TEST(ShowStationInfo, RemoteLinesAreCutAt255) {
  // Forty entries with operators: the operator line passes 255 characters and loses its end.
  std::vector<StationRecord> records;
  // Each operator takes 8 characters with its comma and blank, so the line would need 7 + 40 * 8 =
  // 327 before the locator. The cut at 255 falls exactly after the 31st operator, since 7 + 31 * 8
  // = 255.
  for (int i = 0; i < 40; ++i) {
    StationRecord s = Station("QQ0AA", "JN48QM");
    s.SysOp = "QQ" + std::to_string(10 + i) + "AB";
    s.UserQrg = "  438.300";
    records.push_back(s);
  }
  DataDirFixture d(FastFileBytes(records, {}), kStationList);
  TestViewer t(d, 1 << 30, true);
  ASSERT_TRUE(ShowStationInfo(Loaded(t, "QQ0AA    ")));
  ASSERT_EQ(t.host.got.size(), 4u);
  std::string operators = "SysOp: ";
  for (int i = 0; i < 40; ++i) operators += "QQ" + std::to_string(10 + i) + "AB, ";
  EXPECT_EQ(t.host.got[1].text, operators.substr(0, 255));
  // The closing carriage return was cut off with the rest, so the line end flag is 1.
  EXPECT_EQ(t.host.got[1].bh, 1);
  std::string frequencies = "Benutzer-Frequenzen: \r";
  for (int i = 0; i < 40; ++i) frequencies += "  438.300 duplex    1200 Baud\r";
  // The heading takes 22 characters and each entry 30, so seven entries fit whole (232) and the
  // eighth breaks off after 23 characters, inside its baud figure.
  EXPECT_EQ(t.host.got[3].text, frequencies.substr(0, 255));
}

// QTH and Infos from the station's line: the texts before and after its last comma, blanks in
// front removed; the line only when one of them is left.
TEST(ShowStationInfo, FreeTextsOfTheLine) {
  // Each comma found overwrites the QTH with the text before it, so only the last two pieces
  // survive: in the line ending "Info, mit Komma" the place name is lost and "Info" becomes the
  // QTH. Without a comma the whole line, call included, counts as Infos. Blanks at the end are
  // kept, but a text of blanks alone counts as empty.
  struct Case {
    std::string line;
    std::string shown;  // "" for no line
  } cases[] = {
      {"QQ0AA    ,1,OK,Ort,Info", "QTH: Ort ,  Infos: Info"},
      {"QQ0AA    ,1,   ,  Info  ", "Infos: Info  "},
      {"QQ0AA    ,1,Ort,   ", "QTH: Ort"},
      {"QQ0AA    ,1,,,", ""},
      {"QQ0AA    Nur Text", "Infos: QQ0AA    Nur Text"},
      {"QQ0AA    ,", "QTH: QQ0AA    "},
      {"QQ0AA    ,1, Ort mit Blanks , Info, mit Komma", "QTH: Info ,  Infos: mit Komma"},
      {"QQ0AA    ,M\x81nchen,Gr\x81\xE1 Gott", "QTH: M\x81nchen ,  Infos: Gr\x81\xE1 Gott"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    DataDirFixture d(FastFileBytes({Station("QQ0AA")}, {}), c.line + "\r\n");
    std::string middle = c.shown.empty() ? "" : c.shown + "\n";
    TestViewer local(d);
    ASSERT_TRUE(ShowStationInfo(Loaded(local, "QQ0AA    ")));
    // The searched text runs from the locator line to the frequency heading, so a stray line
    // between them would be noticed when no free text is expected.
    EXPECT_NE(
        local.console.data.find("\nLocator: unbekannt\n" + middle + "Benutzer-Frequenzen: \n"),
        std::string::npos)
        << local.console.data;

    TestViewer remote(d, 1 << 30, true);
    ASSERT_TRUE(ShowStationInfo(Loaded(remote, "QQ0AA    ")));
    // The station has no links, so the hand-overs are head lines, locator and frequencies, plus
    // the free texts when there are some.
    ASSERT_EQ(remote.host.got.size(), c.shown.empty() ? 3u : 4u);
    if (!c.shown.empty()) {
      EXPECT_EQ(remote.host.got[2].text, c.shown + "\r");
    }
  }
}

// The frequency block by the first entry and by each entry's frequency text: "-1.0" anywhere
// or nine blanks in the first entry stand alone; otherwise every entry of the call gets a line,
// duplex from "  438.200" on (four-digit frequencies included), simplex above nine blanks.
TEST(ShowStationInfo, FrequencyBlock) {
  // Frequencies are compared as text, which works because they are right-aligned in nine
  // characters. " 1296.000" is above "  438.200" since its second character is a digit and not a
  // blank; "   50.000" is below it since its third is a blank.
  struct Entry {
    const char* qrg;
    int32_t baud;
  };
  struct Case {
    const char* what;
    std::vector<Entry> entries;
    std::vector<std::string> console;  // the lines under "Benutzer-Frequenzen: "
    std::vector<std::string> remote;
  } cases[] = {
      {"first entry without frequency",
       {{"         ", 1200}, {"  438.300", 1200}},
       {"unbekannt"},
       {"unbekannt"}},
      {"-1.0 inside the first entry's text",
       {{"  -1.05  ", 1200}, {"  438.300", 1200}},
       {"keine UserQRG"},
       {"keine UserQRG"}},
      {"each entry by its text",
       {{"  438.199", 1200},
        {" 1296.000", 9600},
        {"   50.000", 300},
        {"  440.000", 19200},
        {"         ", 2400},
        {"  438.200", 1200}},
       {"  438.199 simplex   1200 Baud", " 1296.000 duplex    9600 Baud",
        "   50.000 simplex    300 Baud", "  440.000 duplex   19200 Baud",
        "                    2400 Baud", "  438.200 duplex    1200 Baud"},
       {"  438.199 simplex   1200 Baud", " 1296.000 duplex    9600 Baud",
        "   50.000 simplex    300 Baud", "  440.000 duplex   19200 Baud",
        "                     2400 Baud", "  438.200 duplex    1200 Baud"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<StationRecord> records;
    for (const Entry& e : c.entries) {
      StationRecord s = Station("QQ0AA");
      s.UserQrg = e.qrg;
      s.Baud = e.baud;
      records.push_back(s);
    }
    // The next call's entry is not walked.
    StationRecord next = Station("QQ0AB");
    next.UserQrg = "  145.000";
    records.push_back(next);
    // Nine characters are the shortest line the search accepts. Having no comma, it is shown as
    // Infos, which makes the frequencies the fourth hand-over.
    DataDirFixture d(FastFileBytes(records, {}), "QQ0AA    \r\n");

    TestViewer local(d);
    ASSERT_TRUE(ShowStationInfo(Loaded(local, "QQ0AA    ")));
    std::string lines = "Benutzer-Frequenzen: \n";
    for (const std::string& l : c.console) lines += l + "\n";
    // The match must end with the blank line and the link heading, so a line for QQ0AB's 145.000
    // would break it.
    EXPECT_NE(local.console.data.find("\n" + lines + "\nLinks "), std::string::npos)
        << local.console.data;

    TestViewer remote(d, 1 << 30, true);
    ASSERT_TRUE(ShowStationInfo(Loaded(remote, "QQ0AA    ")));
    std::string text = "Benutzer-Frequenzen: \r";
    for (const std::string& l : c.remote) text += l + "\r";
    ASSERT_EQ(remote.host.got.size(), 4u);
    EXPECT_EQ(remote.host.got[3].text, text);
  }
}

// The words of the first two lines for every code, in both forms; codes without a word of their
// own show the last row's word (status: none).
TEST(ShowStationInfo, WordsOfTheCodes) {
  // The word tables differ in length: words of their own end at status 5, type 6, hardware 7 and
  // software 16, and software 12 already reads "unbekannt". Rows beyond these ends and with 255
  // check the fallback. Only software 6 and 16 read differently in remote mode, so only those rows
  // fill remote2.
  struct Case {
    uint8_t status, type, software, hardware;
    const char* stand;
    std::string line1, line2, remote2;  // remote2 empty: as line2
  } cases[] = {
      {0, 0, 0, 0, "9310", "(in Betrieb)  Stand: 10/93",
       "Typ: Digipeater ,  Software: Flexnet ,  Hardware: TNC", ""},
      {1, 1, 1, 1, "9512", "(geplant)  Stand: 12/95",
       "Typ: Mailbox ,  Software: TheNet ,  Hardware: RMNC", ""},
      {2, 2, 2, 2, "0001", "(im Test)  Stand: 01/00",
       "Typ: Link-Digi ,  Software: TheNode ,  Hardware: FALCon", ""},
      {3, 3, 3, 3, "9706", "(defekt)  Stand: 06/97",
       "Typ: Gateway ,  Software: TheNetNode ,  Hardware: Sepran", ""},
      {4, 4, 4, 4, "9310", "(per Draht)  Stand: 10/93",
       "Typ: Cluster-Node ,  Software: KAM-Node ,  Hardware: PC", ""},
      {5, 5, 5, 5, "9310", "(instabil)  Stand: 10/93",
       "Typ: Wetter-Stn ,  Software: Wampes ,  Hardware: Atari-ST", ""},
      {6, 6, 6, 6, "9310", "  Stand: 10/93",
       "Typ: TCP/IP-Server ,  Software: DXL-Node ,  Hardware: Amiga",
       "Typ: TCP/IP-Server ,  Software: XDL-Node ,  Hardware: Amiga"},
      {255, 7, 7, 7, "9310", "  Stand: 10/93",
       "Typ: Unbekannt ,  Software: BayComNode ,  Hardware: Unix", ""},
      {0, 255, 8, 8, "9310", "(in Betrieb)  Stand: 10/93",
       "Typ: Unbekannt ,  Software: DigiWare ,  Hardware: unbekannt", ""},
      {0, 0, 9, 255, "9310", "(in Betrieb)  Stand: 10/93",
       "Typ: Digipeater ,  Software: SNet ,  Hardware: unbekannt", ""},
      {0, 0, 10, 0, "9310", "(in Betrieb)  Stand: 10/93",
       "Typ: Digipeater ,  Software: BPQ-Switch ,  Hardware: TNC", ""},
      {0, 0, 11, 0, "9310", "(in Betrieb)  Stand: 10/93",
       "Typ: Digipeater ,  Software: DieBox ,  Hardware: TNC", ""},
      {0, 0, 12, 0, "9310", "(in Betrieb)  Stand: 10/93",
       "Typ: Digipeater ,  Software: unbekannt ,  Hardware: TNC", ""},
      {0, 0, 13, 0, "9310", "(in Betrieb)  Stand: 10/93",
       "Typ: Digipeater ,  Software: FBB-Server ,  Hardware: TNC", ""},
      {0, 0, 14, 0, "9310", "(in Betrieb)  Stand: 10/93",
       "Typ: Digipeater ,  Software: BayCom-Mailbox ,  Hardware: TNC", ""},
      {0, 0, 15, 0, "9310", "(in Betrieb)  Stand: 10/93",
       "Typ: Digipeater ,  Software: TCP/IP ,  Hardware: TNC", ""},
      {0, 0, 16, 0, "9310", "(in Betrieb)  Stand: 10/93",
       "Typ: Digipeater ,  Software: DX-Cluster ,  Hardware: TNC",
       "Typ: Digipeater ,  Software: DC-Cluster ,  Hardware: TNC"},
      {0, 0, 17, 0, "9310", "(in Betrieb)  Stand: 10/93",
       "Typ: Digipeater ,  Software: unbekannt ,  Hardware: TNC", ""},
      {0, 0, 255, 0, "9310", "(in Betrieb)  Stand: 10/93",
       "Typ: Digipeater ,  Software: unbekannt ,  Hardware: TNC", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line2);
    StationRecord s = Station("QQ0AA");
    s.Status = c.status;
    s.Type = c.type;
    s.Software = c.software;
    s.Hardware = c.hardware;
    s.Stand = c.stand;
    DataDirFixture d(FastFileBytes({s}, {}), "QQ0AA    \r\n");
    std::string line1 = "Informationen zu QQ0AA    " + c.line1;

    TestViewer local(d);
    ASSERT_TRUE(ShowStationInfo(Loaded(local, "QQ0AA    ")));
    // Only the beginning is compared, because the rest of the report does not depend on these
    // codes.
    EXPECT_TRUE(local.console.data.starts_with(line1 + "\n" + c.line2 + "\n"))
        << local.console.data;

    TestViewer remote(d, 1 << 30, true);
    ASSERT_TRUE(ShowStationInfo(Loaded(remote, "QQ0AA    ")));
    ASSERT_FALSE(remote.host.got.empty());
    // Both head lines travel in one hand-over, with a carriage return in front.
    EXPECT_EQ(remote.host.got[0].text,
              "\r" + line1 + "\r" + (c.remote2.empty() ? c.line2 : c.remote2) + "\r");
  }
}

}  // namespace
}  // namespace hop
