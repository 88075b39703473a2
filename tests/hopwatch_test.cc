// hopwatch end to end: hand-written lists compiled by hopbuild, then the viewer's answers on the
// console, compared byte for byte with texts written out here.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "util/e2e.h"

namespace hop::test {
namespace {

// Runs hopbuild and hopwatch as child processes on small invented networks and compares exit
// status, standard output and standard error with expected texts. Network writes the two lists
// into a temporary directory, dates them to the past and builds Hopwatch.FST from them; Watch then
// runs the viewer in that directory. ExpectAnswers takes a table of queries through Watch and puts
// kHead before the expected answer, while the tests of refused files, start-up and locales compare
// directly. Expected texts are in code page 437 except where the locale test expects UTF-8. An
// escape such as \x81 is cut off from a following b or f, because C++ would read these letters as
// further hex digits.
const std::string kBanner = "HOPWATCH V" HOP_VERSION
                            " - Auskunft \x81"
                            "ber das Packet-Radio-Netz";
// What every run that loads the file prints first: empty line, banner, and the load's empty line.
const std::string kHead = "\n" + kBanner + "\n\n";

// Eight records of six stations, five connections. The comma-less line in front of QQ0BB is
// skipped by the builder but is the line the report finds for QQ0BB.
const char kStations[] =
    "; Testnetz\r\n"
    "QQ0AA    ,1,OK,9310,DI,FN,RM,  438.300,  1200,QQ1XY ,JN48QM,Hausberg,Einstieg 438.300\r\n"
    "QQ0AA    ,2,OK,9310,DI,FN,RM,  144.850,  9600,QQ2ZZZ,JN48QM,Hausberg,Einstieg 438.300\r\n"
    "QQ0BB    ohne Komma\r\n"
    "QQ0BB    ,1,TE,9402,MB,TN,PC,  438.225,  1200,      ,JO62QM,Berlin,\r\n"
    "QQ0BB    ,2,TE,9402,MB,TN,PC,         ,  2400,QQ9ZZ ,JO62QM,Berlin,\r\n"
    "QQ0CC    ,1,  ,9501,LN,OE,ST,     -1.0,  1200,      ,      ,,\r\n"
    "QQ1DD    ,1,IS,9612,GW,DC,UX,  438.200, 19200,QQ4AB ,JN48QM,Nachbar,Gleicher Ort\r\n"
    "QQ2EE    ,1,PL,9701,WX,XX,XX,  430.250,  1200,QQ5AB ,FN31PR,Fern,\r\n"
    "QQ3FF    ,1,OK,9801,TI,SN,AM,  145.125,  1200,QQ6AB ,JO62QM,,Allein\r\n";

// Sorted by hopbuild into: 1>3 1>5 1>6 3>1 3>7 5>1 6>1 6>7 7>3 7>6 (station numbers).
const char kLinks[] =
    "QQ0AA    ,QQ0BB    ,OK,9402,  9600\r\n"
    "QQ0AA    ,QQ0CC    ,WI,9403,  1200\r\n"
    "QQ0AA    ,QQ1DD    ,TE,9404,  4800\r\n"
    "QQ0BB    ,QQ2EE    ,PL,9405,  1200\r\n"
    "QQ1DD    ,QQ2EE    ,IS,9406, 19200\r\n";

// A plain array, so the expected texts wrap it in std::string before joining it: two character
// arrays cannot be added with +.
const char kHeading[] = "Links    Locator   Distanz  Grad  Stand   Baud  Status\n";

// One data directory with both lists and the fast-load file built from them. Tests that damage a
// file make their own Network, so no damage carries over to another test.
class Network {
 public:
  // The defaults give the standard network of eight records and five connections; a test may pass
  // its own lists, and an empty link list is allowed.
  Network(const std::string& stations = kStations, const std::string& links = kLinks) {
    WriteFile(dir / "Hopwatch.STN", stations);
    WriteFile(dir / "Hopwatch.LNK", links);
    // The viewer refuses a Hopwatch.FST that is not newer than the lists. With the lists dated
    // 1000000 seconds after the epoch, a file built now is newer without any wait between writing
    // and building.
    SetMtime(dir / "Hopwatch.STN", 1000000);
    SetMtime(dir / "Hopwatch.LNK", 1000000);
    RunResult build = test::Run(Binary("hopbuild"), {}, dir.path());
    // EXPECT and not ASSERT: the fatal form returns from the function, which GoogleTest does not
    // support in a constructor. After a failed build the test therefore runs on, and the build's
    // output printed here is the first thing to read.
    EXPECT_EQ(build.status, 0) << build.out;
  }
  // The network's directory is the working directory of the run, which is how the viewer comes
  // upon the files without a parameter or variable naming them.
  RunResult Watch(const std::vector<std::string>& args, const Env& env = {}) const {
    return test::Run(Binary("hopwatch"), args, dir.path(), env);
  }
  // Public because tests change, remove or re-date files in it after the build.
  TempDir dir;
};

// A host socket path where no host listens, so that a run without parameters stays local.
Env NoHost(const Network& net) { return {{"HOPHOST", net.dir / "kein-host.sock"}}; }

// One run of the viewer: its parameters, and the text expected after the common head. An empty
// text means that the viewer prints the head and nothing more.
struct Query {
  std::vector<std::string> args;
  std::string out;  // after kHead
};

// For runs that load the data and succeed: status 0, exact output and an empty standard error.
// Runs that fail to load cannot go through here, since they end with another status and write to
// standard error.
void ExpectAnswers(const Network& net, const std::vector<Query>& queries, const Env& env = {}) {
  for (const Query& q : queries) {
    std::string name;
    // The brackets keep the parameters apart in a failure message, so that {"QQ0", "x"} shows as
    // [QQ0][x].
    for (const std::string& a : q.args) name += "[" + a + "]";
    SCOPED_TRACE(name);
    RunResult r = net.Watch(q.args, env);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kHead + q.out);
    EXPECT_EQ(r.err, "");
  }
}

// The stations differ in which fields are filled, so that the report's optional parts appear and
// drop out. The date field is year and month: 9310 prints as 10/93. A locator stands for the
// middle of its field: in JN48QM, J gives 0 degrees, 4 adds 8, Q adds 16 * 5 = 80 minutes and half
// a step another 2.5, together 9 degrees 22 minutes East with the half minute dropped.
TEST(HopwatchReport, StationReports) {
  Network net;
  // A connection shows up in the reports of both its ends, though kLinks names it once. The
  // bearing is taken from the reported station: 31 degrees from QQ0AA to QQ0BB but 214 back,
  // because on a sphere the two directions need not differ by exactly 180. Equal locators give 0
  // km and a dash; a missing locator, or the far-off FN31PR, gives question marks in both columns.
  ExpectAnswers(net, {
                         {{"QQ0AA"},
                          "Informationen zu QQ0AA    (in Betrieb)  Stand: 10/93\n"
                          "Typ: Digipeater ,  Software: Flexnet ,  Hardware: RMNC\n"
                          "SysOp: QQ1XY , QQ2ZZZ,  Locator: JN48QM =  9\xF8"
                          "22' Ost, 48\xF8"
                          "31' Nord \n"
                          "QTH: Hausberg ,  Infos: Einstieg 438.300\n"
                          "Benutzer-Frequenzen: \n"
                          "  438.300 duplex    1200 Baud\n"
                          "  144.850 simplex   9600 Baud\n"
                          "\n" +
                              std::string(kHeading) +
                              "QQ0BB     JO62QM    527 km   31\xF8  02/94   9600  in Betrieb \n"
                              "QQ0CC                ?? km   ??\xF8  03/94   1200  per Draht \n"
                              "QQ1DD     JN48QM      0 km    -   04/94   4800  im Test \n"
                              "\n"},
                         // No SysOp in the first entry; the comma-less line gives the Infos; a
                         // further entry without frequency.
                         {{"qq0bb"},
                          "Informationen zu QQ0BB    (im Test)  Stand: 02/94\n"
                          "Typ: Mailbox ,  Software: TheNetNode ,  Hardware: PC\n"
                          "Locator: JO62QM = 13\xF8"
                          "22' Ost, 52\xF8"
                          "31' Nord \n"
                          "Infos: QQ0BB    ohne Komma\n"
                          "Benutzer-Frequenzen: \n"
                          "  438.225 duplex    1200 Baud\n"
                          "                    2400 Baud\n"
                          "\n" +
                              std::string(kHeading) +
                              "QQ0AA     JN48QM    527 km  214\xF8  02/94   9600  in Betrieb \n"
                              "QQ2EE     FN31PR     ?? km   ??\xF8  05/94   1200  geplant \n"
                              "\n"},
                         // No status, "-1.0", no locator, no free texts.
                         {{"QQ0CC"},
                          "Informationen zu QQ0CC      Stand: 01/95\n"
                          "Typ: Link-Digi ,  Software: DXL-Node ,  Hardware: Atari-ST\n"
                          "Locator: unbekannt\n"
                          "Benutzer-Frequenzen: \n"
                          "keine UserQRG\n"
                          "\n" +
                              std::string(kHeading) +
                              "QQ0AA     JN48QM     ?? km   ??\xF8  03/94   1200  per Draht \n"
                              "\n"},
                         {{"QQ1DD"},
                          "Informationen zu QQ1DD    (instabil)  Stand: 12/96\n"
                          "Typ: Gateway ,  Software: DX-Cluster ,  Hardware: Unix\n"
                          "SysOp: QQ4AB ,  Locator: JN48QM =  9\xF8"
                          "22' Ost, 48\xF8"
                          "31' Nord \n"
                          "QTH: Nachbar ,  Infos: Gleicher Ort\n"
                          "Benutzer-Frequenzen: \n"
                          "  438.200 duplex   19200 Baud\n"
                          "\n" +
                              std::string(kHeading) +
                              "QQ0AA     JN48QM      0 km    -   04/94   4800  im Test \n"
                              "QQ2EE     FN31PR     ?? km   ??\xF8  06/94  19200  instabil \n"
                              "\n"},
                         {{"QQ2EE"},
                          "Informationen zu QQ2EE    (geplant)  Stand: 01/97\n"
                          "Typ: Wetter-Stn ,  Software: unbekannt ,  Hardware: unbekannt\n"
                          "SysOp: QQ5AB ,  Locator: FN31PR = 72\xF8"
                          "42' West, 41\xF8"
                          "43' Nord \n"
                          "QTH: Fern\n"
                          "Benutzer-Frequenzen: \n"
                          "  430.250 simplex   1200 Baud\n"
                          "\n" +
                              std::string(kHeading) +
                              "QQ0BB     JO62QM     ?? km   ??\xF8  05/94   1200  geplant \n"
                              "QQ1DD     JN48QM     ?? km   ??\xF8  06/94  19200  instabil \n"
                              "\n"},
                         // A station without links: the heading and nothing under it.
                         {{"QQ3FF"},
                          "Informationen zu QQ3FF    (in Betrieb)  Stand: 01/98\n"
                          "Typ: TCP/IP-Server ,  Software: SNet ,  Hardware: Amiga\n"
                          "SysOp: QQ6AB ,  Locator: JO62QM = 13\xF8"
                          "22' Ost, 52\xF8"
                          "31' Nord \n"
                          "Infos: Allein\n"
                          "Benutzer-Frequenzen: \n"
                          "  145.125 simplex   1200 Baud\n"
                          "\n" +
                              std::string(kHeading) + "\n"},
                     });
}

// A single parameter may be read as a frequency, locator, call, prefix or switch, and the rows sit
// on the borders between these readings. Reports of calls have their own test above.
TEST(HopwatchSingleQuery, EachReadingOfOneParameter) {
  Network net;
  // A frequency is matched from its first character: 438.2 finds 438.225 and 438.200 but not
  // 438.300, and 38.2 finds nothing. Without a point one is added, so "-" becomes "-." and misses
  // the stored -1.0. In JN4.QM the latitude is 40 for N plus the point's code minus that of 0, 46
  // - 48 = -2, which as a byte is 254: hence 294. The text for JN+5QM is cut between its question
  // marks because two of them before an apostrophe form a trigraph in older C++.
  ExpectAnswers(net, {
                         {{"438.2"}, "Suche nach QRG: 438.2 MHz\nQQ0BB, QQ1DD\n\n"},
                         {{"438"}, "Suche nach QRG: 438. MHz\nQQ0AA, QQ0BB, QQ1DD\n\n"},
                         {{"38.2"}, "Suche nach QRG: 38.2 MHz\n\nKein Eintrag gefunden\n\n"},
                         {{"145"}, "Suche nach QRG: 145. MHz\nQQ3FF\n\n"},
                         {{"-"}, "Suche nach QRG: -. MHz\n\nKein Eintrag gefunden\n\n"},
                         {{"123456789"}, "Keine Information gefunden\n\n"},
                         {{"JN48QM"},
                          "Locator JN48QM   =  9\xF8"
                          "22' Ost, 48\xF8"
                          "31' Nord \n\n"},
                         {{"jo62qm"},
                          "Locator JO62QM   = 13\xF8"
                          "22' Ost, 52\xF8"
                          "31' Nord \n\n"},
                         {{"JNA8QM"}, "Keine Information gefunden\n\n"},
                         // Characters 3 and 4 need only read as a number: a digit and a point,
                         // a sign and a digit. Their codes then give far-off degrees.
                         {{"JN4.QM"},
                          "Locator JN4.QM   =  9\xF8"
                          "22' Ost, 294\xF8"
                          "31' Nord \n\n"},
                         {{"JN+5QM"},
                          "Locator JN+5QM   = ??\xF8?"
                          "?'45\xF8"
                          "31' Nord \n\n"},
                         {{"JN..QM"}, "Keine Information gefunden\n\n"},
                         {{"JN1EQM"}, "Keine Information gefunden\n\n"},
                         // Seven characters: neither locator nor prefix; five: a prefix.
                         {{"JN48QMX"}, "Keine Information gefunden\n\n"},
                         {{"JN48Q"},
                          "Suche nach Pr\x84"
                          "fix: JN48Q    \n\nKeine Information gefunden\n\n"},
                         {{"-5"}, "Suche nach QRG: -5. MHz\n\nKein Eintrag gefunden\n\n"},
                         {{"QQ0"},
                          "Suche nach Pr\x84"
                          "fix: QQ0      \n\nQQ0AA, QQ0BB, QQ0CC\n\n"},
                         {{"qq"},
                          "Suche nach Pr\x84"
                          "fix: QQ       \n\nQQ0AA, QQ0BB, QQ0CC, QQ1DD, QQ2EE, "
                          "QQ3FF\n\n"},
                         {{"QQ9"},
                          "Suche nach Pr\x84"
                          "fix: QQ9      \n\nKeine Information gefunden\n\n"},
                         {{"/x"}, ""},
                         {{"/STATISTIK"}, ""},
                         // Three parameters whose second is short: a single query of the first.
                         {{"QQ0", "x", "y"},
                          "Suche nach Pr\x84"
                          "fix: QQ0      \n\nQQ0AA, QQ0BB, QQ0CC\n\n"},
                     });
}

// The eight entries are lines of the station list, not stations. The ten links are the five
// connections counted once in each direction, and the limit of 7000 counts the same way.
TEST(HopwatchSingleQuery, StatisticsAndUsage) {
  Network net;
  RunResult r = net.Watch({"/stat"});
  EXPECT_EQ(r.status, 0);
  // The free memory differs from run to run, so its number is masked before the comparison; the
  // expected text has # in its place.
  EXPECT_EQ(MaskMemory(r.out),
            kHead +
                "Anzahl der Eintr\x84ge: 8 (max: 2500) - Anzahl der Links: 10 (max: 7000)\n"
                "Freier Speicher: noch # Bytes \n\n");
  // Expected from three different starts below, so it is written once. \xE1 is the sharp s of code
  // page 437.
  const std::string usage =
      "Anleitung: - HOPWATCH <Call>        : Infos zu <Call>\n"
      "           - HOPWATCH <Pr\x84"
      "fix>      : Liste von Calls gem\x84\xE1 Pr\x84"
      "fix\n"
      "           - HOPWATCH <QRG.xxx>     : Liste von Calls auf QRG\n"
      "           - HOPWATCH <Locator>     : Umrechnung WW-Locator in Grad\n"
      "           - HOPWATCH <1> <2>       : Route von <1> zu <2>\n"
      "           - HOPWATCH <1> <2> <3>   : Route von <1> zu <2>,\n"
      "                                      die nicht via <3> f\x81hrt\n"
      "           - HOPWATCH <1> <2> <3/4> : Route von <1> zu <2>,\n"
      "                                      die nicht via Link <3/4> f\x81hrt\n"
      "             Bis zu 15 \"Nicht-VIA\"-Angaben sind m\x94glich !\n"
      "\n";
  // No parameter and no host, "/?" in any case, three parameters with a short first.
  ExpectAnswers(net, {{{}, usage}, {{"/?"}, usage}, {{"Q", "QQ0AA", "QQ1DD"}, usage}}, NoHost(net));
}

// OWNQTH adds distance and direction to a locator query. The direction runs from the own locator
// to the one asked for: 214 degrees from JO62QM to JN48QM, the same figure as in QQ0BB's report on
// its link to QQ0AA.
TEST(HopwatchSingleQuery, LocatorWithOwnLocator) {
  Network net;
  const std::string position =
      "Locator JN48QM   =  9\xF8"
      "22' Ost, 48\xF8"
      "31' Nord \n\n";
  // The own locator is echoed as it was given, lower case included. Values that do not have six
  // characters, the empty one among them, add no lines and raise no error. For FN31PR the distance
  // is withheld but the direction still given, unlike in the links table, where both are question
  // marks.
  struct Case {
    const char* own;
    std::string tail;
  } cases[] = {
      {"JO62QM", "Entfernung zu JO62QM : 527 km\nRichtung von JO62QM aus : 214\xF8\n\n"},
      {"jo62qm", "Entfernung zu jo62qm : 527 km\nRichtung von jo62qm aus : 214\xF8\n\n"},
      {"JN48QM", "Entfernung zu JN48QM : 0 km\nRichtung von JN48QM aus : -\n\n"},
      {"FN31PR", "Entfernung zu FN31PR : nicht bestimmbar\nRichtung von FN31PR aus : 53\xF8\n\n"},
      {"JO62QMX", ""},
      {"JO62Q", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.own);
    // A new run for each value, since the variable is part of the child's environment.
    ExpectAnswers(net, {{{"JN48QM"}, position + c.tail}}, {{"OWNQTH", c.own}});
  }
}

// Lists break after eight calls, with the comma left at the end of the full line. A prefix search
// names a station once, giving 8 + 2 calls here; a frequency search names it for each matching
// entry, giving 8 + 3.
TEST(HopwatchLists, EightCallsToALine) {
  // Ten stations on 438.2xx MHz, one of them with a nine-character call, and one more entry of
  // the first station.
  std::string stations;
  // QQ5AA stands twice to tell stations from entries, and QQ5AFGHIJ fills the whole call column.
  const char* calls[] = {"QQ5AA",     "QQ5AA", "QQ5AB", "QQ5AC", "QQ5AD", "QQ5AE",
                         "QQ5AFGHIJ", "QQ5AG", "QQ5AH", "QQ5AI", "QQ5AJ"};
  for (const char* call : calls) {
    // Pads the call to the nine columns of the list. A call may have at most nine characters here:
    // with ten, the unsigned subtraction would wrap to a huge length and std::string would throw.
    std::string c = std::string(call) + std::string(9 - std::string(call).size(), ' ');
    stations += c + ",1,OK,9310,DI,FN,RM,  438.250,  1200,      ,JN48QM,Ort,Info\r\n";
  }
  // With no links, the report of a station ends after the table's heading.
  Network net(stations, "");
  ExpectAnswers(net, {
                         {{"QQ5"},
                          "Suche nach Pr\x84"
                          "fix: QQ5      \n\n"
                          "QQ5AA, QQ5AB, QQ5AC, QQ5AD, QQ5AE, QQ5AFGHIJ, QQ5AG, QQ5AH,\n"
                          "QQ5AI, QQ5AJ\n\n"},
                         // Every entry counts: QQ5AA twice.
                         {{"438.25"},
                          "Suche nach QRG: 438.25 MHz\n"
                          "QQ5AA, QQ5AA, QQ5AB, QQ5AC, QQ5AD, QQ5AE, QQ5AFGHIJ, QQ5AG,\n"
                          "QQ5AH, QQ5AI, QQ5AJ\n\n"},
                         {{"QQ5AFGHIJ"},
                          "Informationen zu QQ5AFGHIJ(in Betrieb)  Stand: 10/93\n"
                          "Typ: Digipeater ,  Software: Flexnet ,  Hardware: RMNC\n"
                          "Locator: JN48QM =  9\xF8"
                          "22' Ost, 48\xF8"
                          "31' Nord \n"
                          "QTH: Ort ,  Infos: Info\n"
                          "Benutzer-Frequenzen: \n"
                          "  438.250 duplex    1200 Baud\n\n" +
                              std::string(kHeading) + "\n"},
                     });
}

// Starts with the newline that is also the last one of kHead, which is why the test below puts
// only one newline between banner and message.
const std::string kFastError6 =
    "\nInkonsistente oder gar keine Daten vorhanden.\n"
    "Zuerst mu\xE1 HOPBUILD.EXE neu durchgef\x81hrt werden.\n\n"
    "Programm kann nicht gestartet werden.\n\n";

// Each case spoils a freshly built network in one way and expects the German message on standard
// output and the exact cause on standard error. The number in the cause tells the kind of refusal;
// the exit status is 4 for all of these cases.
TEST(HopwatchLoad, RefusedFastLoadFiles) {
  // The closing lines of errors 1, 2 and 4. kFastError6 and the expected text in UnreadableFiles
  // spell the same sentence out themselves, so a change of wording has to be made there too.
  const std::string closing = "\nProgramm kann nicht gestartet werden.\n\n";
  const std::string error1 =
      "\nHopwatch.FST nicht gefunden.\n"
      "Starten Sie zuerst HOPBUILD, um diese Datei zu erzeugen.\n" +
      closing;
  const std::string error2 =
      "\nHopwatch.FST ist nicht mehr aktuell.\n"
      "Starten Sie zuerst HOPBUILD, um diese Datei zu erneuern.\n" +
      closing;
  // 3500 lines of the link list correspond to the viewer's 7000 link records, as one line yields a
  // record for each direction.
  const std::string error4 =
      "\nZu viele Daten-Eintr\x84ge.\n"
      "Verkleinern Sie STN-Datei auf 2500 Eintr\x84ge bzw.\n"
      "LNK-Datei auf 3500 Eintr\x84ge.\n" +
      closing;
  struct Case {
    const char* what;
    // Called after the build and before the viewer starts. The lambdas capture nothing, which lets
    // them convert to this plain function pointer.
    void (*damage)(const TempDir&);
    std::string message;
    std::string why;  // on standard error, after "hopwatch: load error "
  } cases[] = {
      {"missing", [](const TempDir& d) { unlink((d / "Hopwatch.FST").c_str()); }, error1,
       "1: Hopwatch.FST not found: Hopwatch.FST: No such file or directory"},
      {"a directory",
       [](const TempDir& d) {
         // The file has to go first, because mkdir fails on a name that exists.
         unlink((d / "Hopwatch.FST").c_str());
         mkdir((d / "Hopwatch.FST").c_str(), 0755);
       },
       error1, "1: Hopwatch.FST not found: Hopwatch.FST: Is a directory"},
      {"same time as the station list",
       [](const TempDir& d) { SetMtime(d / "Hopwatch.FST", 1000000); }, error2,
       "2: Hopwatch.FST is not newer than the lists: Hopwatch.FST is not newer than Hopwatch.STN"},
      {"older than the link list",
       [](const TempDir& d) { SetMtime(d / "Hopwatch.LNK", 5000000000); }, error2,
       "2: Hopwatch.FST is not newer than the lists: Hopwatch.FST is not newer than Hopwatch.LNK"},
      {"2501 stations",
       [](const TempDir& d) {
         // The file starts with two 16-bit counts, low byte first: C5 09 is 0x09C5 = 2501
         // stations, one above the limit. The length 4 is needed because the text contains zero
         // bytes, at the first of which std::string would otherwise stop. No records follow, yet
         // the count is what gets reported.
         WriteFile(d / "Hopwatch.FST", std::string("\xC5\x09\x00\x00", 4));
         // Later than the lists' 1000000, so that the refusal comes from the contents and not from
         // the age.
         SetMtime(d / "Hopwatch.FST", 2000000);
       },
       error4,
       "4: more stations or links than the viewer takes: Hopwatch.FST counts 2501 stations and 0 "
       "link records"},
      {"7001 links",
       [](const TempDir& d) {
         // The second count: 59 1B is 0x1B59 = 7001 link records, again one above the limit.
         // Without the explicit length the string would be empty, as its first byte is zero.
         WriteFile(d / "Hopwatch.FST", std::string("\x00\x00\x59\x1B", 4));
         SetMtime(d / "Hopwatch.FST", 2000000);
       },
       error4,
       "4: more stations or links than the viewer takes: Hopwatch.FST counts 0 stations and 7001 "
       "link records"},
      {"one byte short",
       [](const TempDir& d) {
         // The counts stay as built, so the file ends one byte before the last link record is
         // complete.
         std::string bytes = ReadFile(d / "Hopwatch.FST");
         WriteFile(d / "Hopwatch.FST", bytes.substr(0, bytes.size() - 1));
         SetMtime(d / "Hopwatch.FST", 2000000);
       },
       kFastError6,
       "6: inconsistent data, or none: Hopwatch.FST: shorter than its 8 stations and 10 link "
       "records"},
      {"a link to station 9 of 8",
       [](const TempDir& d) {
         std::string bytes = ReadFile(d / "Hopwatch.FST");
         // The offset is 4 bytes of counts, 8 station records of 48 bytes and 2 bytes of From: 4 +
         // 384 + 2 = 390. The first link 1>3 becomes 1>9, one past the last station. A change of
         // the record layout must be followed here and in the next case.
         bytes[4 + 8 * 48 + 2] = 9;  // To of the first link record
         WriteFile(d / "Hopwatch.FST", bytes);
         SetMtime(d / "Hopwatch.FST", 2000000);
       },
       kFastError6,
       "6: inconsistent data, or none: Hopwatch.FST: link record 1 names station 9 of 8"},
      {"links out of order",
       [](const TempDir& d) {
         std::string bytes = ReadFile(d / "Hopwatch.FST");
         // The first link 1>3 becomes 8>3. Station 8 exists, so the range check has nothing to
         // report, but the second record still starts at station 1 and breaks the ascending order.
         bytes[4 + 8 * 48] = 8;  // From of the first link record
         WriteFile(d / "Hopwatch.FST", bytes);
         SetMtime(d / "Hopwatch.FST", 2000000);
       },
       kFastError6,
       "6: inconsistent data, or none: Hopwatch.FST: link record 2 is out of the order of its "
       "first station"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Made anew in each round, since the damage of one case would hide that of the next.
    Network net;
    c.damage(net.dir);
    RunResult r = net.Watch({"QQ0AA"});
    EXPECT_EQ(r.status, 4);  // not answered: no status of success
    EXPECT_EQ(r.out, "\n" + kBanner + "\n" + c.message);
    // The sysop's detail: which file, and what exactly is wrong with it.
    EXPECT_EQ(r.err, "hopwatch: load error " + c.why + "\n");
  }
}

// Runs hopwatch so that file modes hold for it, also when the tests run as root.
RunResult WatchWithoutPrivileges(const Network& net, const std::vector<std::string>& args) {
  // An ordinary user is already bound by file modes and needs no wrapper.
  if (geteuid() != 0) return net.Watch(args);
  // Root passes over file modes by its capabilities, which a program started as root regains from
  // the bounding and inheritable sets. With both emptied, hopwatch still runs as root but mode 0
  // stops it. The "--" ends setpriv's own options, so that hopwatch's parameters are not taken for
  // them.
  std::vector<std::string> all = {"--bounding-set=-all", "--inh-caps=-all", "--",
                                  Binary("hopwatch")};
  all.insert(all.end(), args.begin(), args.end());
  return test::Run("/usr/bin/setpriv", all, net.dir.path());
}

TEST(HopwatchLoad, UnreadableFiles) {
  // As root without setpriv the files would stay readable and the test would fail for no fault of
  // the viewer. GTEST_SKIP also leaves the test body.
  if (geteuid() == 0 && !FileExists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv is missing";
  Network net;
  // chmod leaves the modification time alone, so the file still counts as newer than the lists and
  // the failure is that of opening it.
  chmod((net.dir / "Hopwatch.FST").c_str(), 0);
  RunResult r = WatchWithoutPrivileges(net, {"QQ0AA"});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.out, "\n" + kBanner +
                       "\n\nHopwatch.FST kann nicht ge\x94"
                       "ffnet werden.\n\n"
                       "Programm kann nicht gestartet werden.\n\n");
  // Not found is not what happened: the file is there and may not be read.
  EXPECT_EQ(r.err,
            "hopwatch: load error 3: Hopwatch.FST cannot be opened: Hopwatch.FST: Permission "
            "denied\n");
  // The station list unreadable at the time of a report: the run ends with the system's
  // report of the failed open, and its number as exit status.
  chmod((net.dir / "Hopwatch.FST").c_str(), 0644);
  // Mode 0 stops the reading of the list but not the query of its time, so the age check still
  // passes and the run gets as far as the report.
  chmod((net.dir / "Hopwatch.STN").c_str(), 0);
  r = WatchWithoutPrivileges(net, {"QQ0AA"});
  // 13 is EACCES on Linux, the same number as in the text of the runtime error.
  EXPECT_EQ(r.status, 13);
  EXPECT_TRUE(r.out.starts_with(kHead + "Runtime error 13")) << r.out;
  // Queries that do not read the list still answer.
  r = WatchWithoutPrivileges(net, {"JN48QM"});
  // The list is still unreadable at this point; a locator is worked out from its own letters.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kHead +
                       "Locator JN48QM   =  9\xF8"
                       "22' Ost, 48\xF8"
                       "31' Nord \n\n");
}

// With the link list gone there is no time to compare with. The fast-load file already holds the
// links, and the query is answered as usual.
TEST(HopwatchLoad, MissingLinkListIsNotCompared) {
  Network net;
  unlink((net.dir / "Hopwatch.LNK").c_str());
  RunResult r = net.Watch({"QQ9"});
  EXPECT_EQ(r.out, kHead +
                       "Suche nach Pr\x84"
                       "fix: QQ9      \n\nKeine Information gefunden\n\n");
}

TEST(HopwatchStart, DataDirectoryNotFound) {
  TempDir empty, elsewhere;
  // Both variables point to a directory without any files, so that settings of the machine running
  // the tests cannot supply the lists.
  Env away = {{"DIGIDATA", elsewhere.path()}, {"SPDIR", elsewhere.path()}};
  RunResult r = test::Run(Binary("hopwatch"), {"QQ0AA"}, empty.path(), away);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Hopwatch.STN nicht gefunden! \n");
  // With the station list in place the search gets one step further and misses the link list:
  // status 2 instead of 1. Neither message has the banner before it.
  WriteFile(empty / "Hopwatch.STN", kStations);
  r = test::Run(Binary("hopwatch"), {}, empty.path(), away);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "Hopwatch.LNK nicht gefunden! \n");
}

TEST(HopwatchStart, DataDirectoryFromTheEnvironment) {
  Network net;
  TempDir cwd;
  // The working directory is empty, so the answer can only come from the files DIGIDATA leads to.
  RunResult r = test::Run(Binary("hopwatch"), {"QQ0"}, cwd.path(), {{"DIGIDATA", net.dir.path()}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kHead +
                       "Suche nach Pr\x84"
                       "fix: QQ0      \n\nQQ0AA, QQ0BB, QQ0CC\n\n");
}

// The bytes written depend on the locale: runs without a locale of their own expect code page 437,
// while C, C.UTF-8 and a UTF-8 LANG expect UTF-8.
TEST(HopwatchConsole, CharsetOfTheLocale) {
  Network net;
  // The same answers in code page 437 and in UTF-8.
  struct Case {
    std::vector<std::string> args;
    std::string cp437, utf8;
  } cases[] = {
      {{"QQ0"},
       kHead + "Suche nach Pr\x84"
               "fix: QQ0      \n\nQQ0AA, QQ0BB, QQ0CC\n\n",
       "\nHOPWATCH V" HOP_VERSION " - Auskunft \xC3\xBC"
       "ber das Packet-Radio-Netz\n\n"
       "Suche nach Pr\xC3\xA4"
       "fix: QQ0      \n\nQQ0AA, QQ0BB, QQ0CC\n\n"},
      {{"JN48QM"},
       kHead + "Locator JN48QM   =  9\xF8"
               "22' Ost, 48\xF8"
               "31' Nord \n\n",
       "\nHOPWATCH V" HOP_VERSION " - Auskunft \xC3\xBC"
       "ber das Packet-Radio-Netz\n\n"
       "Locator JN48QM   =  9\xC2\xB0"
       "22' Ost, 48\xC2\xB0"
       "31' Nord \n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    EXPECT_EQ(net.Watch(c.args).out, c.cp437);
    EXPECT_EQ(net.Watch(c.args, {{"LC_ALL", "C"}}).out, c.utf8);
    EXPECT_EQ(net.Watch(c.args, {{"LC_ALL", "C.UTF-8"}}).out, c.utf8);
    // LC_ALL takes precedence over LANG, so it must be out of the way for LANG to decide.
    EXPECT_EQ(net.Watch(c.args, {{"LC_ALL", std::nullopt}, {"LANG", "de_DE.UTF-8"}}).out, c.utf8);
  }
  // "ß" of the usage text, and a parameter typed in UTF-8 reaches the program as code page 437.
  RunResult usage = net.Watch({"/?"}, {{"LC_ALL", "C.UTF-8"}});
  EXPECT_NE(usage.out.find("gem\xC3\xA4\xC3\x9F Pr\xC3\xA4"
                           "fix"),
            std::string::npos);
  // OWNQTH is converted before its length is taken: "jö62qm" has six characters.
  RunResult own = net.Watch({"JN48QM"}, {{"LC_ALL", "C.UTF-8"},
                                         {"OWNQTH",
                                          "j\xC3\xB6"
                                          "62qm"}});
  // In UTF-8 the value has seven bytes and would be dropped for its length like JO62QMX above; the
  // presence of these lines shows that characters were counted. The direction's figure is left out
  // of the comparison.
  EXPECT_NE(own.out.find("\nEntfernung zu j\xC3\xB6"
                         "62qm : nicht bestimmbar\nRichtung von j\xC3\xB6"
                         "62qm aus : "),
            std::string::npos)
      << own.out;
  RunResult umlaut = net.Watch({"Q\xC3\xA4"}, {{"LC_ALL", "C.UTF-8"}});
  // The umlaut is raised to upper case along with the Q, and the padding counts it as one
  // character: two letters and seven spaces make the nine columns.
  EXPECT_NE(umlaut.out.find("Suche nach Pr\xC3\xA4"
                            "fix: Q\xC3\x84       \n"),
            std::string::npos)
      << umlaut.out;
}

// Writing to a pipe without a reader raises SIGPIPE, which by default ends the process. The viewer
// is expected to see the failed write instead and to exit with its error number.
TEST(HopwatchConsole, ClosedOutputIsAFailedWriteNotASignal) {
  Network net;
  int status =
      RunIntoClosedOutput(Binary("hopwatch"), {"QQ0AA"}, net.dir.path(), {{"PATH", std::nullopt}});
  // Has to be fatal: WEXITSTATUS means something only for a process that exited by itself.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), EPIPE);
}

}  // namespace
}  // namespace hop::test
