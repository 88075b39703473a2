// hopbuild --check end to end: planted faults in small lists, one kind each, and the report's
// lines, summary and exit status, written out by hand; the sample network; the lists of a killed
// update run; the lock; what --check leaves in the directory.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "util/e2e.h"
#include "util/hopbuild_expect.h"

namespace hop::test {
namespace {

// The thirteen fields are call, entry number, status, date as year and month, type, software,
// hardware, frequency, baud rate, sysop, locator, QTH and infos. The call is padded to nine
// columns, since a call outside columns 1 to 9 is a finding of its own (case CallsAndColumns).
// QQ0AA, QQ0BB and QQ0CC are in alphabetical order, so the base lines yield no finding and a case
// reports only what it plants.
const std::string kAA =
    "QQ0AA    ,1,OK,2401,DI,FN,RM,  438.300,  1200,QQ1AA ,JO40AA,Aheim,Digi am Berg";
// The blank frequency is no finding. BBWith cuts this line up while kLimitStations is being
// initialised, and the constants of one source file are initialised in the order of their
// definitions, so this one must stay above those built from it.
const std::string kBB = "QQ0BB    ,1,TE,2402,MB,DB,PC,         ,  9600,QQ1BB ,JO41BB,Bdorf,Box";
const std::string kCC = "QQ0CC    ,1,DF,2403,LN,TN,TN,  144.800,  1200,QQ1CC ,JO42CC,Cstadt,Knoten";
// A link line has five fields: two calls, status, date and baud rate. QQ0BB is in both base links,
// so a case that makes this station unfindable loses both, while losing QQ0CC costs only kBC.
const std::string kAB = "QQ0AA    ,QQ0BB    ,OK,2401,  9600";
const std::string kBC = "QQ0BB    ,QQ0CC    ,TE,2402,  1200";
const std::string kComment = "; Testnetz";

// A caller that passes {} gives an empty argument list, not the default one. Check(dir, {}) is
// therefore a plain build and Check(dir) the check, which is how several tests compare the two on
// the same lists.
RunResult Check(const TempDir& dir, const std::vector<std::string>& args = {"--check"},
                const Env& env = {}) {
  Env e = env;
  // DIGIDATA leads hopbuild to the data directory, as FileNamesAsFound shows. Without an entry of
  // the test's own it is set to nullopt, meaning no value, so that a setting in the tester's
  // environment does not lead the program away from dir.
  if (e.find("DIGIDATA") == e.end()) e["DIGIDATA"] = std::nullopt;
  return Run(Binary("hopbuild"), args, dir.path(), e);
}

// The entries get the plural form whatever their number, so this helper fits station counts other
// than one; only the link count switches, as in "mit 1 Link: ". It also names the lists without a
// directory, so a test that reaches them through DIGIDATA has to spell out its summary.
std::string Summary(int stations, int links, const std::string& counts) {
  // The output is compared byte for byte in code page 437, where \x81 is a small u umlaut and \x84
  // a small a umlaut. The literal is cut after \x81 because a hex escape takes in all hex digits
  // that follow, and the "f" of "ft" is one.
  return "Gepr\x81"
         "ft: Hopwatch.STN mit " +
         std::to_string(stations) + " Eintr\x84gen, " + "Hopwatch.LNK mit " +
         std::to_string(links) + (links == 1 ? " Link: " : " Links: ") + counts + ".\n";
}

// One planted fault: the two lists as lines without line ends, and what the check must print about
// them. Most cases leave out the last two members and get 3 entries and 2 links, which is what the
// base lists give.
struct Case {
  const char* name;
  std::vector<std::string> stations;
  std::vector<std::string> links;
  std::string report;   // the finding lines
  std::string summary;  // the counts of the summary line
  // These are the numbers in the summary line, not the numbers of lines. A comment line is no
  // entry, and a link whose call is not found is not counted, so SwappedPair expects 0 links. A
  // link listed twice or from a station to itself still counts, which makes 3 links in those two
  // cases.
  int stationCount = 3, linkCount = 2;
};

// The middle part of a finding shared by entry numbers and baud rates. The quoted value goes
// before it and the number taken instead after it: "X1" as an entry number is read as 0, "9K6" as
// a baud rate is read as 1200.
const std::string kNotNumber = " ist keine ganze Zahl: gelesen als ";
// The three bytes EF BB BF are U+FEFF in UTF-8. Placed in front of a line, they stand at the very
// beginning of the file, before a comment or a data line alike.
const std::string kBom = "\xEF\xBB\xBF";
// The text is the same for the station list, the link list and the update file; only the place in
// front of it differs. The literal is cut before "bersprungen" because "b" and "e" would otherwise
// be read as part of the hex escape.
const std::string kBomNote =
    "Datei beginnt mit einer Byte Order Mark (UTF-8, EF BB BF): sie wird \x81"
    "bersprungen";

// Station line kBB with field `n` (1 = call) replaced.
std::string BBWith(int n, const std::string& value) {
  // Only the chosen field changes, and the value goes in as given, without padding, so a replaced
  // call has to bring its own blanks to fill nine columns. Callers that need another call too use
  // replace(0, 5, ...) on the result, which leaves the four blanks behind the call in place.
  std::string line = kBB;
  size_t start = 0;
  // Each step moves start behind the next comma. For n = 3 it goes from 0 to 10 and then to 12,
  // the first letter of "TE"; for n = 1 the loop does not run and start stays at the call.
  for (int i = 1; i < n; ++i) start = line.find(',', start) + 1;
  // For n = 3 the comma found is at 14, so characters 12 and 13 are replaced. The comma itself
  // stays with the rest of the line. n may be 1 to 12: the thirteenth field has no comma behind
  // it, and substr would throw for the position npos.
  size_t end = line.find(',', start);
  return line.substr(0, start) + value + line.substr(end);
}

// front + blanks + back, `length` characters in all.
std::string PaddedTo(size_t length, const std::string& front, const std::string& back) {
  // length must be at least the two sizes together, since the subtraction is unsigned. For
  // kLink255 the parts have 6 and 18 characters, so 231 blanks go between them.
  return front + std::string(length - front.size() - back.size(), ' ') + back;
}

// The limits themselves: entry number 255 and a line of 255 characters go in as written, 256
// does not (blanks in the fields, which the readers remove, make the lines long).
const std::vector<std::string> kLimitStations = {
    kAA,
    BBWith(2, "255"),
    BBWith(2, "256").replace(0, 5, "QQ0BC"),
    BBWith(2, "0").replace(0, 5, "QQ0BD"),
    BBWith(2, "-1").replace(0, 5, "QQ0BE"),
    kCC,
    PaddedTo(255, "QQ0CD    ,1,DF,2403,LN,TN,TN,  144.800,  1200,", "QQ1CC ,JO42CC,Cstadt,Knoten"),
    PaddedTo(256, "QQ0CE    ,1,DF,2403,LN,TN,TN,  144.800,  1200,", "QQ1CC ,JO42CC,Cstadt,Knoten")};
// The blanks stand in front of the second call, where the reader removes them, so this link is
// QQ0AA to QQ0CC and gives no finding at exactly 255 characters. The line end that DosLines adds
// does not count towards the limit.
const std::string kLink255 = PaddedTo(255, "QQ0AA,", "QQ0CC,OK,2401,9600");
// One character more than is read: the last 0 of 9600 is cut off. The remaining 960 is still a
// whole number, so the length is the only finding. Its station QQ0CD is the one whose own line has
// exactly 255 characters.
const std::string kLink256 = PaddedTo(256, "QQ0AA,", "QQ0CD,OK,2401,9600");
const std::string kLimitReport =
    "Hopwatch.STN:3: Eintragsnummer \"256\" nicht zwischen 0 und 255: gelesen als 0\n"
    "Hopwatch.STN:5: Eintragsnummer \"-1\" nicht zwischen 0 und 255: gelesen als 255\n"
    "Hopwatch.STN:8: Zeile l\x84nger als 255 Zeichen: der Rest wird nicht gelesen\n"
    "Hopwatch.LNK:4: Zeile l\x84nger als 255 Zeichen: der Rest wird nicht gelesen\n";

// The fixture has no state of its own. Each Case becomes a separate test with its own directory,
// so a wrong report in one case does not hide the others.
class PlantedFaults : public testing::TestWithParam<Case> {};

TEST_P(PlantedFaults, AreReportedAtTheirLine) {
  const Case& c = GetParam();
  TempDir dir;
  WriteFile(dir / "Hopwatch.STN", DosLines(c.stations));
  WriteFile(dir / "Hopwatch.LNK", DosLines(c.links));
  RunResult r = Check(dir);
  // The whole output is compared, not searched: a finding too many, a changed order or a second
  // finding caused by the planted one fails the case as well.
  EXPECT_EQ(r.out, c.report + Summary(c.stationCount, c.linkCount, c.summary));
  // The expected status follows from the summary text, so a case need not state it. "1 Fehler, 3
  // Hinweise" means status 1, while "2 Hinweise" and "keine Befunde" mean 0: notes alone do not
  // fail a check.
  bool errors = c.summary.find("Fehler") != std::string::npos;
  EXPECT_EQ(r.status, errors ? 1 : 0);
  EXPECT_EQ(r.err, "");
}

// The start of a finding's place, to be followed by the line number. It fits as long as the lists
// lie in the working directory under these very names; otherwise the report shows the directory
// and the name as found.
const std::string S = "Hopwatch.STN:";
const std::string L = "Hopwatch.LNK:";

// In each report the station list's findings come before the link list's, and both go up by line
// number. Values are quoted in upper case, so "x1" in a list appears as "X1". A fault in one list
// can show in the other: with QQ0BB, QQ0AA, QQ0CC the middle entry is QQ0AA, a search for QQ0BB
// goes on behind it and misses, and two link findings follow. A new case has to include such
// consequences and set its counts when they differ from 3 and 2.
INSTANTIATE_TEST_SUITE_P(Check, PlantedFaults,
                         testing::Values(
                             Case{"Clean",
                                  {kComment, kAA, kBB, kCC},
                                  {kAB, kBC},
                                  "",
                                  "keine Befunde"},
                             Case{"LowerCaseAndBlanksAreFine",
                                  {kAA, kBB,
                                   "QQ0CC    , 1 , df "
                                   ",2403,ln,tn,tn,144.800,1200,qq1cc,jo42cc,Cstadt,Knoten"},
                                  {kAB, " qq0bb , qq0cc ,te,2402,1200"},
                                  "",
                                  "keine Befunde"},
                             Case{"UnknownCallB",
                                  {kAA, kBB, kCC},
                                  {kAB, "QQ0BB    ,QQ0XY    ,OK,2401,  9600", kBC},
                                  L + "2: QQ0XY (Rufzeichen B) steht nicht in der Stationsliste: "
                                      "der Link "
                                      "wird nicht "
                                      "gelesen\n",
                                  "1 Fehler"},
                             Case{"UnknownCallA",
                                  {kAA, kBB, kCC},
                                  {kAB, "QQ0XY,QQ0BB,OK,2401,9600", kBC},
                                  L + "2: QQ0XY (Rufzeichen A) steht nicht in der Stationsliste: "
                                      "der Link "
                                      "wird nicht "
                                      "gelesen\n",
                                  "1 Fehler"},
                             // Swapped: the halving no longer finds QQ0BB, and both its links are
                             // dropped.
                             Case{"SwappedPair",
                                  {kBB, kAA, kCC},
                                  {kAB, kBC},
                                  S +
                                      "1: QQ0BB wird wegen der Reihenfolge nicht gefunden: "
                                      "hopwatch kennt "
                                      "die Station "
                                      "nicht, 2 Links gehen verloren\n" +
                                      S +
                                      "2: QQ0AA nicht in alphabetischer Reihenfolge: geh\x94rt an "
                                      "den "
                                      "Anfang, vor "
                                      "QQ0BB (Zeile 1); die Reihenfolge kostet 1 Station bei der "
                                      "Suche und 2 "
                                      "Links\n" +
                                      L +
                                      "1: QQ0BB (Rufzeichen B) wird wegen der Reihenfolge der "
                                      "Stationsliste "
                                      "nicht "
                                      "gefunden: der Link wird nicht gelesen\n" +
                                      L +
                                      "2: QQ0BB (Rufzeichen A) wird wegen der Reihenfolge der "
                                      "Stationsliste "
                                      "nicht "
                                      "gefunden: der Link wird nicht gelesen\n",
                                  "4 Fehler",
                                  3,
                                  0},
                             Case{"OneCommaStopsTheBuild",
                                  {kAA, "Nachtrag, siehe unten", kBB, kCC},
                                  {kAB, kBC},
                                  S + "2: Zeile mit nur einem Komma: HOPBUILD bricht hier ab "
                                      "(\"Keine "
                                      "Leerzeilen in "
                                      "Hopwatch.STN erlaubt!\")\n",
                                  "1 Fehler"},
                             Case{"LinesWithoutCommaAndFalseComments",
                                  {kAA, "QQ0AB    1 OK 2401 DI FN RM", "", "   ", kBB,
                                   "  # kein Kommentar", kCC},
                                  {kAB, " ; QQ0AA,QQ0CC,OK,2401,9600", kBC},
                                  S +
                                      "2: Zeile ohne Komma wird \x81"
                                      "bersprungen (Kommentare beginnen mit # oder "
                                      ";)\n" +
                                      S +
                                      "6: Leerzeichen vor \"#\": die Zeile ist kein Kommentar und "
                                      "wird \x81"
                                      "bersprungen\n" +
                                      L +
                                      "2: Leerzeichen vor \";\": die Zeile ist kein Kommentar und "
                                      "wird "
                                      "gelesen\n",
                                  "3 Fehler"},
                             Case{"SameConnectionTwiceInEitherOrder",
                                  {kAA, kBB, kCC},
                                  {kAB, kBC, "QQ0BB    ,QQ0AA    ,PL,2403,  1200"},
                                  L + "3: Verbindung QQ0BB - QQ0AA doppelt (schon in Zeile 1)\n",
                                  "1 Fehler",
                                  3,
                                  3},
                             Case{"LinkToItself",
                                  {kAA, kBB, kCC},
                                  {kAB, "QQ0CC    ,QQ0CC    ,OK,2401,  9600", kBC},
                                  L + "2: Link von QQ0CC zu sich selbst\n",
                                  "1 Fehler",
                                  3,
                                  3},
                             Case{
                                 "StationCodes",
                                 {kAA, BBWith(3, "XX"), BBWith(3, "W").replace(0, 5, "QQ0BC"), kCC},
                                 {kAB, kBC},
                                 S + "2: unbekannter Status \"XX\": gelesen als keine Angabe\n" +
                                     S +
                                     "3: unbekannter Status \"W\": gelesen als keine Angabe (W, "
                                     "per Draht, "
                                     "gilt nur "
                                     "f\x81r Links)\n",
                                 "2 Fehler",
                                 4},
                             Case{"TypeSoftwareHardware",
                                  {kAA, BBWith(5, "D"), BBWith(6, "T").replace(0, 5, "QQ0BC"),
                                   BBWith(7, "SX").replace(0, 5, "QQ0BD"), kCC},
                                  {kAB, kBC},
                                  S + "2: unbekannter Typ \"D\": gelesen als Unbekannt\n" + S +
                                      "3: unbekannte Software \"T\": gelesen als unbekannt\n" + S +
                                      "4: unbekannte Hardware \"SX\": gelesen als unbekannt\n",
                                  "3 Fehler",
                                  5},
                             Case{"Dates",
                                  {kAA, BBWith(4, "9999"), kCC},
                                  {kAB, "QQ0BB    ,QQ0CC    ,TE,2400,  1200"},
                                  S +
                                      "2: Stand \"9999\" ist kein Datum JJMM mit einem Monat 01 "
                                      "bis 12\n" +
                                      L +
                                      "2: Stand \"2400\" ist kein Datum JJMM mit einem Monat 01 "
                                      "bis 12\n",
                                  "2 Fehler"},
                             Case{"FrequencyAndBaudRates",
                                  {kAA, BBWith(8, "43a.3"), BBWith(9, "9k6").replace(0, 5, "QQ0BC"),
                                   BBWith(8, "1296.00000").replace(0, 5, "QQ0BD"), kCC},
                                  {kAB, "QQ0BB    ,QQ0CC    ,TE,2402,  1k2"},
                                  S + "2: Frequenz \"43A.3\" ist keine Zahl\n" + S +
                                      "3: Baudrate \"9K6\"" + kNotNumber + "1200\n" + S +
                                      "4: Frequenz \"1296.00000\" l\x84nger als 9 Zeichen: gelesen "
                                      "als "
                                      "\"1296.0000\"\n" +
                                      L + "2: Baudrate \"1K2\" ist keine Zahl: gelesen als 1200\n",
                                  "4 Fehler",
                                  5},
                             Case{"Locators",
                                  {kAA, BBWith(11, "JO41B"),
                                   BBWith(11, "JZ41BB").replace(0, 5, "QQ0BC"),
                                   BBWith(11, "jo41bx").replace(0, 5, "QQ0BD"),
                                   BBWith(11, "4141BB").replace(0, 5, "QQ0BE"), kCC},
                                  {kAB, kBC},
                                  S +
                                      "2: Locator \"JO41B\" hat nicht 6 Zeichen: er gilt als "
                                      "keiner\n" +
                                      S +
                                      "3: Locator \"JZ41BB\" ist kein Locator (Buchstaben A bis R, "
                                      "Ziffern, "
                                      "Buchstaben "
                                      "A bis X)\n" +
                                      S +
                                      "5: Locator \"4141BB\" ist kein Locator (Buchstaben A bis R, "
                                      "Ziffern, "
                                      "Buchstaben A bis X)\n",
                                  "3 Fehler",
                                  6},
                             Case{"EntryNumbers",
                                  {kAA, kBB, BBWith(2, "1"), BBWith(2, "x1").replace(0, 5, "QQ0BC"),
                                   BBWith(2, "300").replace(0, 5, "QQ0BD"), kCC},
                                  {kAB, kBC},
                                  S + "3: Eintragsnummer 1 von QQ0BB doppelt (schon in Zeile 2)\n" +
                                      S + "4: Eintragsnummer \"X1\"" + kNotNumber + "0\n" + S +
                                      "5: Eintragsnummer \"300\" nicht zwischen 0 und 255: gelesen "
                                      "als 44\n",
                                  "3 Fehler",
                                  6},
                             Case{"EntryNumberAndLineLengthAtTheirLimits",
                                  kLimitStations,
                                  {kAB, kBC, kLink255, kLink256},
                                  kLimitReport,
                                  "4 Fehler",
                                  8,
                                  4},
                             Case{
                                 "EntriesOfOneCallApart",
                                 {kAA, kBB, BBWith(2, "2").replace(0, 5, "QQ0AA")},
                                 {kAB},
                                 S + "3: Eintrag von QQ0AA steht nicht bei den anderen (Zeile 1)\n",
                                 "1 Fehler",
                                 3,
                                 1},
                             Case{"CallsAndColumns",
                                  {BBWith(1, ""), kAA, kBB, BBWith(1, "QQ0BBBBBBB"),
                                   BBWith(1, "qq0bc"), BBWith(1, "  QQ0BD  "), kCC},
                                  {kAB, kBC},
                                  S + "1: Rufzeichen fehlt\n" + S +
                                      "4: Rufzeichen \"QQ0BBBBBBB\" l\x84nger als 9 Zeichen: "
                                      "gelesen als "
                                      "\"QQ0BBBBBB\"\n" +
                                      S +
                                      "5: Rufzeichen nicht in Spalte 1 bis 9 wie \"QQ0BC    \": "
                                      "hopwatch "
                                      "findet "
                                      "QTH und Infos nicht in dieser Zeile\n" +
                                      S +
                                      "6: Rufzeichen nicht in Spalte 1 bis 9 wie \"QQ0BD    \": "
                                      "hopwatch "
                                      "findet "
                                      "QTH und Infos nicht in dieser Zeile\n",
                                  "4 Fehler",
                                  7},
                             Case{"SysopTooLong",
                                  {kAA, BBWith(10, "QQ1BBBB"), kCC},
                                  {kAB, kBC},
                                  S + "2: Sysop \"QQ1BBBB\" l\x84nger als 6 Zeichen: gelesen als "
                                      "\"QQ1BBB\"\n",
                                  "1 Fehler"},
                             Case{
                                 "FieldCounts",
                                 {kAA, kBB + ",mehr",
                                  "QQ0BC    ,1,TE,2402,MB,DB,PC,  9600,QQ1BB ,JO41BB,Bdorf,Box",
                                  kCC},
                                 {kAB, "QQ0BB    ,QQ0CC    ,TE,  1200",
                                  "QQ0AA    ,QQ0CC    ,OK,2401,  9600,x"},
                                 S +
                                     "2: Stationszeile mit 14 statt 13 Feldern: QTH und Infos sind "
                                     "die "
                                     "beiden "
                                     "letzten, die Felder davor werden von vorn gelesen\n" +
                                     S +
                                     "3: Stationszeile mit 12 statt 13 Feldern: QTH und Infos sind "
                                     "die "
                                     "beiden "
                                     "letzten, die Felder davor werden von vorn gelesen\n" +
                                     L +
                                     "2: Linkzeile mit 4 statt 5 Feldern: das 4. Feld gilt als "
                                     "Baudrate, "
                                     "der "
                                     "Stand bleibt leer\n" +
                                     L +
                                     "3: Linkzeile mit 6 statt 5 Feldern: die Baudrate wird 1200\n",
                                 "4 Fehler",
                                 4,
                                 3},
                             Case{"LinkStatus",
                                  {kAA, kBB, kCC},
                                  {kAB, "QQ0BB    ,QQ0CC    ,XX,2402,  1200"},
                                  L + "2: unbekannter Status \"XX\": gelesen als OK (in Betrieb)\n",
                                  "1 Fehler"},
                             Case{"ControlCodes",
                                  {kAA,
                                   "QQ0BB    ,1,TE,2402,MB,DB,PC,         ,  9600,QQ1BB "
                                   ",JO41BB,Bdorf,Box\x01\x02",
                                   "QQ0CC\t   ,1,DF,2403,LN,TN,TN,  144.800,  1200,QQ1CC "
                                   ",JO42CC,Cstadt,Knoten"},
                                  {kAB, kBC},
                                  S +
                                      "2: Steuerzeichen (Code 1) und 1 weitere in der Zeile: kein "
                                      "Text in "
                                      "Codepage "
                                      "437\n" +
                                      S +
                                      "3: Steuerzeichen (Code 9) in der Zeile: kein Text in "
                                      "Codepage 437, "
                                      "ein "
                                      "Tabulator z\x84hlt nicht als Leerzeichen\n" +
                                      L +
                                      "2: QQ0CC (Rufzeichen B) steht nicht in der Stationsliste: "
                                      "der Link "
                                      "wird "
                                      "nicht gelesen\n",
                                  "3 Fehler",
                                  3,
                                  1},
                             // UTF-8 is read as meant: a note, not an error. What code page 437
                             // lacks is an error, and so is UTF-8 beside code page 437 in one line.
                             Case{"Utf8",
                                  {kAA,
                                   "QQ0BB    ,1,TE,2402,MB,DB,PC,         ,  9600,QQ1BB "
                                   ",JO41BB,M\xC3\xBChlberg,Box",
                                   kCC},
                                  {kAB, kBC},
                                  S + "2: Hinweis: Zeile in UTF-8 gelesen und in Codepage 437 "
                                      "umgesetzt\n",
                                  "1 Hinweis"},
                             Case{"Utf8WithoutCodePage437Form",
                                  {kAA,
                                   "QQ0BB    ,1,TE,2402,MB,DB,PC,         ,  9600,QQ1BB "
                                   ",JO41BB,Bdorf,5 "
                                   "\xE2\x82\xAC",
                                   "QQ0CC    ,1,DF,2403,LN,TN,TN,  144.800,  1200,QQ1CC "
                                   ",JO42CC,M\xC3\xBChlberg,K\x94pfe"},
                                  {kAB, kBC},
                                  S +
                                      "2: Zeile in UTF-8 gelesen: 1 Zeichen ohne Form in Codepage "
                                      "437 als "
                                      "\"?\" "
                                      "gelesen\n" +
                                      S +
                                      "3: UTF-8 gemischt mit Codepage 437: die Zeile wird als "
                                      "Codepage 437 "
                                      "gelesen, "
                                      "ihre UTF-8-Zeichen werden verf\x84lscht\n",
                                  "2 Fehler"},
                             // Saved as "UTF-8 with BOM": a note at the first line, whether a
                             // comment or data, and nothing else.
                             Case{"ByteOrderMark",
                                  {kBom + kComment, kAA, kBB, kCC},
                                  {kBom + kAB, kBC},
                                  S + "1: Hinweis: " + kBomNote + "\n" + L + "1: Hinweis: " +
                                      kBomNote + "\n",
                                  "2 Hinweise"},
                             Case{"LongLinesAndLongTexts",
                                  {kAA, kBB + std::string(200, 'x'),
                                   "QQ0CC    ,1,DF,2403,LN,TN,TN,  144.800,  1200,QQ1CC ,JO42CC," +
                                       std::string(37, 'q') + "," + std::string(49, 'i')},
                                  {kAB, kBC},
                                  S +
                                      "2: Zeile l\x84nger als 255 Zeichen: der Rest wird nicht "
                                      "gelesen\n" +
                                      S +
                                      "2: Hinweis: Infos l\x84nger als 48 Zeichen: ein Update-Lauf "
                                      "k\x81rzt "
                                      "sie auf "
                                      "\"Box" +
                                      std::string(45, 'x') + "\"\n" + S +
                                      "3: Hinweis: QTH l\x84nger als 36 Zeichen: ein Update-Lauf "
                                      "k\x81rzt "
                                      "ihn auf \"" +
                                      std::string(36, 'q') + "\"\n" + S +
                                      "3: Hinweis: Infos l\x84nger als 48 Zeichen: ein Update-Lauf "
                                      "k\x81rzt "
                                      "sie auf \"" +
                                      std::string(48, 'i') + "\"\n",
                                  "1 Fehler, 3 Hinweise"}),
                         [](const testing::TestParamInfo<Case>& info) {
                           // GoogleTest puts this text into the test's name, so a case name must
                           // be unique in the table and consist of letters and digits without
                           // blanks.
                           return std::string(info.param.name);
                         });

// A station moved to the top: the build warns at every line after it, the check names it once,
// with the call it belongs behind.
TEST(Check, StationOutOfPlaceIsNamedOnce) {
  TempDir dir;
  std::vector<std::string> stations = {kComment, BBWith(1, "QQ9ZZ    ")};
  // Two-digit numbers keep the calls in alphabetical order without zero padding. A call has six
  // characters and gets three blanks, which fills the nine columns, so no finding about columns
  // mixes in.
  for (int i = 10; i < 30; ++i) stations.push_back(BBWith(1, "QQ0B" + std::to_string(i) + "   "));
  WriteFile(dir / "Hopwatch.STN", DosLines(stations));
  WriteFile(dir / "Hopwatch.LNK", DosLines({"QQ9ZZ    ,QQ0B10   ,OK,2401,  9600"}));
  RunResult build = Check(dir, {});
  size_t warnings = 0;
  // p is the start of the hit, and ++p moves just past it so that the next search cannot find the
  // same one again. The loop ends when find returns npos.
  for (size_t p = 0; (p = build.out.find("Warnung: Station", p)) != std::string::npos; ++p)
    ++warnings;
  EXPECT_EQ(warnings, 20u);
  RunResult r = Check(dir);
  // One misplaced line gives two findings at that line, one on its order and one on its being
  // unfindable, and a third at the link that is lost with it. The summary still counts QQ9ZZ as an
  // entry, hence 21 and not 20.
  EXPECT_EQ(r.out, S +
                       "2: QQ9ZZ nicht in alphabetischer Reihenfolge: geh\x94rt hinter QQ0B29 "
                       "(Zeile 22); die Reihenfolge kostet 1 Station bei der Suche und 1 Link\n" +
                       S +
                       "2: QQ9ZZ wird wegen der Reihenfolge nicht gefunden: hopwatch kennt die "
                       "Station nicht, 1 Link geht verloren\n" +
                       L +
                       "1: QQ9ZZ (Rufzeichen A) wird wegen der Reihenfolge der Stationsliste "
                       "nicht gefunden: der Link wird nicht gelesen\n" +
                       Summary(21, 0, "3 Fehler"));
  EXPECT_EQ(r.status, 1);
}

// Data behind a Ctrl-Z is never read; a Ctrl-Z at the very end (DOS editors write one) is fine.
TEST(Check, CtrlZBeforeTheEnd) {
  TempDir dir;
  // \x1A is the character Ctrl-Z. Here nothing follows it, so the station list yields no finding
  // and keeps its 3 entries.
  WriteFile(dir / "Hopwatch.STN", DosLines({kAA, kBB, kCC}) + "\x1A");
  WriteFile(dir / "Hopwatch.LNK", DosLines({kAB}) + "\x1A" + DosLines({kBC}));
  RunResult r = Check(dir);
  EXPECT_EQ(r.out, L + "1: Ctrl-Z beendet die Datei: was danach steht, wird nicht gelesen\n" +
                       Summary(3, 1, "1 Fehler"));
  EXPECT_EQ(r.status, 1);
}

// The file names as found: the data directory in front, the name in the letter case found.
TEST(Check, FileNamesAsFound) {
  // work stays empty and is the directory the program runs in. Lists that are found at all must
  // therefore come from DIGIDATA, which points to dir.
  TempDir dir, work;
  WriteFile(dir / "HOPWATCH.STN", DosLines({kAA, kBB, kCC}));
  WriteFile(dir / "hopwatch.lnk", DosLines({kAB, "QQ0BB,QQ0XY,OK,2401,9600"}));
  RunResult r = Check(work, {"--check"}, {{"DIGIDATA", dir.path()}});
  // The expected text is spelled out because Summary knows neither the directory nor the differing
  // letter case. The second link is lost through its unknown call, so the singular "1 Link" is due
  // as well.
  EXPECT_EQ(r.out, dir.path() +
                       "/hopwatch.lnk:2: QQ0XY (Rufzeichen B) steht nicht in der "
                       "Stationsliste: der Link wird nicht gelesen\n"
                       "Gepr\x81"
                       "ft: " +
                       dir.path() + "/HOPWATCH.STN mit 3 Eintr\x84gen, " + dir.path() +
                       "/hopwatch.lnk mit 1 Link: 1 Fehler.\n");
  EXPECT_EQ(r.status, 1);
}

// The statuses of a build for lists that cannot be found or read, with the build's messages.
TEST(Check, ListsThatCannotBeRead) {
  TempDir dir;
  RunResult none = Check(dir);
  EXPECT_EQ(none.status, 1);
  // The station list is looked for first: with neither list there, only this one is named, and the
  // status is 1.
  EXPECT_EQ(none.out, "Hopwatch.STN nicht gefunden! \n");
  // The station list has a finding, which is not written when the link list cannot be opened.
  WriteFile(dir / "Hopwatch.STN", DosLines({kAA, BBWith(4, "2413")}));
  // The order of the rounds matters, since the directory made in the second one stays. The first
  // round has no link list at all, the second a directory of that name.
  for (bool directory : {false, true}) {
    if (directory) {
      ASSERT_EQ(::mkdir((dir / "Hopwatch.LNK").c_str(), 0755), 0);
    }
    // The build runs on the same directory just before the check, so the two statuses can be
    // compared directly. With the link list unopenable, the check must end as the build does.
    RunResult build = Check(dir, {});
    RunResult check = Check(dir);
    // 2 and 21 are the Linux error numbers for a missing file and for a directory, and the same
    // number appears in the "Runtime error" message.
    EXPECT_EQ(check.status, directory ? 21 : 2);
    EXPECT_EQ(check.status, build.status);
    // The whole output is this one line. The station finding planted above, month 13 in "2413",
    // must not appear in it.
    EXPECT_EQ(check.out, "Runtime error " + std::to_string(check.status) + ": open Hopwatch.LNK: " +
                             (directory ? "Is a directory" : "No such file or directory") + "\n");
  }
}

// The bundled sample network has no finding.
TEST(Check, SampleNetworkHasNoFinding) {
  // Run is written with its namespace because inside a TEST body the plain name would find the
  // member function Run of testing::Test first. The program runs right in the source tree's
  // example directory, which is possible only because --check writes nothing there.
  RunResult r = test::Run(Binary("hopbuild"), {"--check"}, SourcePath("examples/network"),
                          {{"DIGIDATA", std::nullopt}});
  EXPECT_EQ(r.out, Summary(67, 95, "keine Befunde"));
  EXPECT_EQ(r.status, 0);
}

// --check writes nothing: the lists keep their bytes and time stamps, no file comes or goes, and
// neither a stale temporary file nor the fast-load file is touched.
TEST(Check, WritesNothing) {
  TempDir dir;
  // The two stations are in the wrong order on purpose: the run has errors to report, and its
  // status 1 shows that it came as far as checking the lists before the directory is examined.
  WriteFile(dir / "Hopwatch.STN", DosLines({kBB, kAA}));
  WriteFile(dir / "Hopwatch.LNK", DosLines({kAB}));
  WriteFile(dir / "Hopwatch.FST", "alt");
  WriteFile(dir / "Hopwatch.STN.tmp-hop-abc123", "halb");
  // A time long past and in whole seconds. A file written anew would get the present time, so even
  // a rewrite with the same bytes shows in the comparison further down.
  for (const char* name : {"Hopwatch.STN", "Hopwatch.LNK", "Hopwatch.FST"})
    SetMtime(dir / name, 1000000000);
  RunResult r = Check(dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(ReadFile(dir / "Hopwatch.STN"), DosLines({kBB, kAA}));
  EXPECT_EQ(ReadFile(dir / "Hopwatch.FST"), "alt");
  EXPECT_EQ(ReadFile(dir / "Hopwatch.STN.tmp-hop-abc123"), "halb");
  for (const char* name : {"Hopwatch.STN", "Hopwatch.LNK", "Hopwatch.FST"}) {
    struct stat st;
    ASSERT_EQ(::stat((dir / name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000) << name;
    EXPECT_EQ(st.st_mtim.tv_nsec, 0) << name;
  }
}

// n stations QQ0000, QQ0001, ... and the first `links` of all their pairs, in order.
std::string Stations(int n) {
  // Four digits with leading zeros make numeric order the same as alphabetical order, so up to
  // 10000 stations give no finding about order. Station i is on line i + 1, and its call has six
  // characters and three blanks.
  std::vector<std::string> lines;
  for (int i = 0; i < n; ++i) {
    char call[16];
    std::snprintf(call, sizeof call, "QQ%04d", i);
    lines.push_back(BBWith(1, std::string(call) + "   "));
  }
  return DosLines(lines);
}
std::string Pairs(int links) {
  // The pairs are made with a < b, so no connection appears twice. They use calls 0 to 99, which
  // gives 100 * 99 / 2 = 4950 pairs; links must not exceed that, because the outer loop ends only
  // when enough lines are there. With many links the station list needs at least the first 100
  // stations.
  std::vector<std::string> lines;
  for (int a = 0; static_cast<int>(lines.size()) < links; ++a)
    for (int b = a + 1; b < 100 && static_cast<int>(lines.size()) < links; ++b) {
      char line[64];
      std::snprintf(line, sizeof line, "QQ%04d   ,QQ%04d   ,OK,2401,  9600", a, b);
      lines.push_back(line);
    }
  return DosLines(lines);
}

// The shared end of two findings on the station list. A link takes two data records, one for each
// direction, so 7000 records are 3500 links. The literal is cut after the hex escapes because "d"
// and "c" are hex digits.
const std::string kViewerLimits =
    ": hopwatch l\x84"
    "dt h\x94"
    "chstens 2500 Eintr\x84ge und 7000 Link-Datens\x84tze (3500 Links)";

// The viewer loads 2500 entries and 7000 link records: the build says when it wrote more (and
// ends with status 0, the file is written), the check names the first line beyond.
TEST(Check, ViewerCapacity) {
  // This local Case hides the one used by PlantedFaults. The first row sits exactly on both limits
  // and must stay without a finding; the other two go one beyond a single limit each, so that the
  // finding can come from that limit only.
  struct Case {
    int stations, links;
    std::string report;
  } cases[] = {
      {2500, 3500, ""},
      {2501, 3500, S + "2501: Eintrag 2501" + kViewerLimits + "\n"},
      {2500, 3501,
       L + "3501: Link 3501: hopwatch l\x84"
           "dt h\x94"
           "chstens 7000 Link-Datens\x84tze (3500 Links) "
           "und 2500 Eintr\x84ge\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.stations) + " " + std::to_string(c.links));
    TempDir dir;
    WriteFile(dir / "Hopwatch.STN", Stations(c.stations));
    WriteFile(dir / "Hopwatch.LNK", Pairs(c.links));
    RunResult check = Check(dir);
    EXPECT_EQ(check.out, c.report + Summary(c.stations, c.links,
                                            c.report.empty() ? "keine Befunde" : "1 Fehler"));
    // The plain build runs after the check because it writes into the directory. Beyond the
    // viewer's limits it still ends with 0, while the check of the same lists reports an error.
    RunResult build = Check(dir, {});
    EXPECT_EQ(build.status, 0);
    // The build's warning speaks of links but counts records, hence twice the number of link
    // lines: 3501 lines appear as 7002.
    std::string warning =
        "Warnung: HOPWATCH l\x84"
        "dt h\x94"
        "chstens 2500 Eintr\x84ge und 7000 "
        "Links - diese Daten haben " +
        std::to_string(c.stations) + " Eintr\x84ge und " + std::to_string(2 * c.links) +
        " Links.\n";
    // Only the end of the build's output is compared. Without a warning the line ending in "Bytes
    // " is followed by two empty lines; with one, the warning stands between them. A missing or an
    // uncalled-for warning both change this tail.
    std::string tail = "Bytes \n\n" + (c.report.empty() ? "" : warning) + "\n";
    // This has to stop the test first: were the output shorter than the tail, the unsigned
    // subtraction in the next line would wrap around and substr would throw.
    ASSERT_GE(build.out.size(), tail.size());
    EXPECT_EQ(build.out.substr(build.out.size() - tail.size()), tail);
  }
}

// The builder's own caps: 3799 entries (the lines after them are not read, and a link to one of
// their stations is lost), 4649 connections (the next one that binds ends the build).
TEST(Check, BuilderCapacity) {
  TempDir dir;
  WriteFile(dir / "Hopwatch.STN", Stations(3801));
  WriteFile(dir / "Hopwatch.LNK", DosLines({"QQ0000   ,QQ3800   ,OK,2401,  9600"}) + Pairs(4650));
  RunResult r = Check(dir);
  EXPECT_EQ(r.out,
            S + "2501: Eintrag 2501" + kViewerLimits + "\n" + S +
                "3800: Eintrag 3800: HOPBUILD liest h\x94"
                "chstens 3799 Eintr\x84ge, 2 "
                "Stationszeilen ab hier werden nicht gelesen\n" +
                L +
                "1: QQ3800 (Rufzeichen B) steht hinter dem 3799. Eintrag der Stationsliste, den "
                "HOPBUILD nicht mehr liest: der Link wird nicht gelesen\n" +
                L +
                "3502: Link 3501: hopwatch l\x84"
                "dt h\x94"
                "chstens 7000 Link-Datens\x84tze "
                "(3500 Links) und 2500 Eintr\x84ge\n" +
                L +
                "4651: Linktabelle voll: HOPBUILD bricht hier ab (\" Zu viele Links!\", "
                "h\x94"
                "chstens 4649 Links)\n" +
                Summary(3799, 4650, "5 Fehler"));
  EXPECT_EQ(r.status, 1);
  RunResult build = Check(dir, {});
  // A link takes two slots, so the 4650th would begin at slot 2 * 4650 + 1 = 9301. An exit status
  // carries only 8 bits: 9301 - 36 * 256 = 85.
  EXPECT_EQ(build.status, 85);  // slot 9301, low 8 bits
}

// Peak memory of hopbuild in dir with args, its output thrown away, in kilobytes; -1 when it did
// not end within a minute (it is then killed).
long PeakKilobytes(const TempDir& dir, const std::vector<std::string>& args) {
  // The environment is put together before the fork, so the child has little left to do between
  // fork and the start of the program.
  std::vector<std::string> env = EnvStrings({{"DIGIDATA", std::nullopt}});
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    // Only standard output is thrown away, so the amount of findings costs the test nothing.
    // Messages on standard error still reach the test's own.
    dup2(null, 1);
    Exec(Binary("hopbuild"), args, dir.path(), env);
  }
  struct rusage usage {};
  int status = 0;
  // 600 rounds of 100000 microseconds are the minute. WNOHANG makes wait4 return 0 while the child
  // runs; once it has ended, wait4 reaps it and fills in usage for this child alone.
  for (int waited = 0; waited < 600; ++waited) {
    // Linux gives ru_maxrss in kilobytes. The exit status is not looked at, because the faulty
    // lists this is used with make the check end with 1 anyway.
    if (wait4(pid, &status, WNOHANG, &usage) == pid) return usage.ru_maxrss;
    usleep(100000);
  }
  // The killed child is waited for as well, so that it does not remain as a zombie for the rest of
  // the test run.
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

// A station list of `lines` lines that are all faulty (eleven findings each, calls out of order
// and far beyond the table), and a link list of `links` such lines.
void WriteFaultyLists(const TempDir& dir, int lines, int links) {
  std::string stations, linkText;
  char line[128];
  for (int i = 0; i < lines; ++i) {
    // The leading blank, the small letters and the value in nearly every field are each wrong in
    // their own way. The factor 7919 shares no divisor with 10000000, so the calls do not repeat;
    // they rise until the remainder wraps (i = 1263 gives 1697) and are then out of order. The
    // product is an int, which limits lines to about 271000.
    std::snprintf(line, sizeof line,
                  " qq%07d ,x%d,XX,13%d,ZZ,ZZ,ZZ,abc,def,SYSOPTOOLONG,JO1,Q,I\r\n",
                  (i * 7919) % 10000000, i % 7, i % 10);
    stations += line;
  }
  for (int i = 0; i < links; ++i) {
    // The first call begins with QX and is in no station list written here. The second is the call
    // of station line i + 1, made by the same formula. Six fields instead of five and month 99 add
    // further findings.
    std::snprintf(line, sizeof line, "QX%05d,QQ%07d,XX,2499,abc,7\r\n", i % 50000,
                  (i * 7919) % 10000000);
    linkText += line;
  }
  WriteFile(dir / "Hopwatch.STN", stations);
  WriteFile(dir / "Hopwatch.LNK", linkText);
}

// The check writes its findings as it makes them: ten times the faulty lines (over a million
// findings) need hardly more memory, where every finding kept took gigabytes. (Not under the
// address sanitizer, whose allocator keeps freed memory for a while.)
TEST(Check, MemoryDoesNotGrowWithTheFindings) {
#if defined(__SANITIZE_ADDRESS__)
  // This branch is for compilers that define __SANITIZE_ADDRESS__, as GCC does under this
  // sanitizer.
  GTEST_SKIP() << "peak memory means nothing under the address sanitizer";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  // Clang tells of the sanitizer through __has_feature. The question stands in an #if of its own,
  // inside the test for the macro, because a compiler without __has_feature could not parse the
  // call even behind a defined() in the same condition.
  GTEST_SKIP() << "peak memory means nothing under the address sanitizer";
#endif
#endif
  TempDir small, large;
  WriteFaultyLists(small, 10000, 10000);
  WriteFaultyLists(large, 100000, 100000);
  // The same comparison is made for the plain check and for a dry run with an update file, whose
  // output takes a different way through the lists.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--check"}, std::vector<std::string>{"--check", "u.upd"}}) {
    SCOPED_TRACE(args.size() == 1 ? "check" : "dry run");
    // A single update line is enough: the dry run still has to go through the faulty lists, and
    // the update file adds nothing that grows from small to large.
    WriteFile(small / "u.upd", "DS:QQ0000001\r\n");
    WriteFile(large / "u.upd", "DS:QQ0000001\r\n");
    long smallPeak = PeakKilobytes(small, args), largePeak = PeakKilobytes(large, args);
    // PeakKilobytes returns -1 for a run that was killed. Both values are tested before they are
    // subtracted, since a -1 for the large lists would otherwise pass as a very small growth.
    ASSERT_GT(smallPeak, 0);
    ASSERT_GT(largePeak, 0);
    // The limit is 16 MB of growth for ten times the lines. It is set on the difference, so the
    // memory the program needs for any list does not count.
    EXPECT_LT(largePeak - smallPeak, 16 * 1024) << smallPeak << " kB, then " << largePeak << " kB";
  }
}

// Of the lines beyond what the build takes, a bounded table is remembered: the calls of 65536
// station lines beyond the station table (a link to one of them is named as such, one to any
// other call beyond or absent as a call the build does not read), and 65536 connections to look
// for twice (the check says where it stops remembering; a connection it remembers is still found
// twice after that).
TEST(Check, WhatIsRememberedOfListsFarBeyondTheTables) {
  TempDir dir;
  std::string stations;
  char line[128];
  // Six digits are needed here, as the numbers go up to 69335. The call then has eight characters,
  // and %-9s in the station line adds the blank for the ninth column.
  auto call = [](int i) {
    char c[16];
    std::snprintf(c, sizeof c, "QQ%06d", i);
    return std::string(c);
  };
  // The index of the first station that is not remembered: 0 to 3798 are read, 3799 to 69334 are
  // the 65536 remembered ones, and 69335 is the next. The loop includes it, so the list has 69336
  // lines.
  const int beyond = 3799 + 65536;
  for (int i = 0; i <= beyond; ++i) {
    std::snprintf(line, sizeof line,
                  "%-9s,1,OK,2401,DI,FN,RM,  438.300,  1200,QQ1AA ,JO40AA,O,I\r\n",
                  call(i).c_str());
    stations += line;
  }
  // Three links that bind nothing, 65536 connections among the first 400 stations (with the
  // three before them, the last three are beyond the 65536 remembered), one more twice (not
  // remembered, so not found twice), and the first again.
  std::vector<std::string> links = {call(0) + "," + call(3799), call(0) + "," + call(beyond),
                                    call(0) + ",QQ999999"};
  // 400 stations give 79800 pairs, more than are needed, so the size ends the loops. That happens
  // long before a reaches 398, so the pair 398 and 399 added below is new at that point.
  for (int a = 0; a < 400 && links.size() < 3 + 65536; ++a)
    for (int b = a + 1; b < 400 && links.size() < 3 + 65536; ++b)
      links.push_back(call(a) + "," + call(b));
  links.push_back(call(398) + "," + call(399));
  links.push_back(call(398) + "," + call(399));
  links.push_back(call(1) + "," + call(0));
  std::string linkText;
  for (const std::string& l : links) linkText += l + ",OK,2401,9600\r\n";
  WriteFile(dir / "Hopwatch.STN", stations);
  WriteFile(dir / "Hopwatch.LNK", linkText);
  RunResult r = Check(dir);
  const int n = static_cast<int>(links.size());
  EXPECT_EQ(
      r.out,
      S + "2501: Eintrag 2501" + kViewerLimits + "\n" + S +
          "3800: Eintrag 3800: HOPBUILD liest h\x94"
          "chstens 3799 Eintr\x84ge, " +
          std::to_string(beyond + 1 - 3799) + " Stationszeilen ab hier werden nicht gelesen\n" + L +
          "1: QQ003799 (Rufzeichen B) steht hinter dem 3799. Eintrag der Stationsliste, den "
          "HOPBUILD nicht mehr liest: der Link wird nicht gelesen\n" +
          L +
          "2: QQ069335 (Rufzeichen B) steht nicht unter den 3799 Eintr\x84gen, die HOPBUILD "
          "liest: der Link wird nicht gelesen\n" +
          L +
          "3: QQ999999 (Rufzeichen B) steht nicht unter den 3799 Eintr\x84gen, die HOPBUILD "
          "liest: der Link wird nicht gelesen\n" +
          L +
          "3504: Link 3501: hopwatch l\x84"
          "dt h\x94"
          "chstens 7000 Link-Datens\x84tze (3500 Links) und 2500 Eintr\x84ge\n" +
          L +
          "4653: Linktabelle voll: HOPBUILD bricht hier ab (\" Zu viele Links!\", "
          "h\x94"
          "chstens 4649 Links)\n" +
          L + std::to_string(n - 5) +
          ": Hinweis: mehr als 65536 verschiedene Verbindungen: ab hier werden nur diese "
          "noch auf doppelte Zeilen gepr\x81"
          "ft\n" +
          L + std::to_string(n) + ": Verbindung QQ000001 - QQ000000 doppelt (schon in Zeile 4)\n" +
          Summary(3799, n - 3, "8 Fehler, 1 Hinweis"));
  EXPECT_EQ(r.status, 1);
}

// Every file of a directory with its bytes and modification time.
std::map<std::string, std::string> DirState(const std::string& path) {
  // A map sorts by name, so two states compare equal whatever order readdir returns the entries
  // in. A file that appears, vanishes, is renamed or rewritten makes them differ.
  std::map<std::string, std::string> state;
  DIR* d = ::opendir(path.c_str());
  while (struct dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    ::lstat((path + "/" + name).c_str(), &st);
    // The time goes in to the nanosecond, so a file rewritten with the same bytes shows too. Only
    // regular files are read; of anything else, just the name and time are kept.
    state[name] = std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) +
                  " " + (S_ISREG(st.st_mode) ? ReadFile(path + "/" + name) : "");
  }
  ::closedir(d);
  return state;
}

// The texts of the findings in a report, without their places and the lines they refer to: what
// the dry run says of the lists it would write, against what the check says of the lists written.
std::vector<std::string> FindingTexts(const std::string& report) {
  std::vector<std::string> texts;
  // A finding begins with a file name, a line number and a colon. The closing summary has a colon
  // but no line number right behind it, so it does not match and is left out.
  std::regex place("^[^:]+:[0-9]+: (.*)$");
  // Takes out references such as " (schon in Zeile 1)" or " (u.upd:4)". "Verbindung QQ0BB - QQ0AA
  // doppelt (schon in Zeile 1)" thus becomes "Verbindung QQ0BB - QQ0AA doppelt", which can be
  // compared although the lines are numbered differently after an update run.
  std::regex ref(" \\((schon in |)(Zeile [0-9]+|[^ ]+:[0-9]+)\\)");
  size_t start = 0;
  while (start < report.size()) {
    size_t end = report.find('\n', start);
    std::string line = report.substr(start, end - start);
    // Moves behind the line break just found, so the report must end with one, as hopbuild's
    // reports do.
    start = end + 1;
    std::smatch m;
    if (!std::regex_match(line, m, place)) continue;
    texts.push_back(std::regex_replace(std::string(m[1]), ref, ""));
  }
  return texts;
}

// The sample network with the example update file: each update line that acts says what it
// does; nothing in the directory changes. The update run then writes lists with no finding.
TEST(CheckDryRun, SampleNetworkWithTheExampleUpdateFile) {
  TempDir dir;
  for (const char* name : {"Hopwatch.STN", "Hopwatch.LNK"})
    WriteFile(dir / name, ReadFile(SourcePath(std::string("examples/network/") + name)));
  WriteFile(dir / "beispiel.upd", ReadFile(SourcePath("examples/update/beispiel.upd")));
  // Old time stamps make any write to the lists visible in DirState. The state is taken only after
  // they are set.
  SetMtime(dir / "Hopwatch.STN", 1000000000);
  SetMtime(dir / "Hopwatch.LNK", 1000000001);
  auto before = DirState(dir.path());
  RunResult r = Check(dir, {"--check", "beispiel.upd"});
  const std::string U = "beispiel.upd:";
  EXPECT_EQ(
      r.out,
      U + "5: neue Station QQ0UPA (Eintragsnummer 0)\n" + U +
          "6: neue Station QQ0UPB (Eintragsnummer 0)\n" + U +
          "8: neuer Eintrag von QQ0UPA (Eintragsnummer 1, jetzt 2 Eintr\x84ge; Feld 2 "
          "w\x84hlt keinen der Eintr\x84ge zum \x8Endern)\n" +
          U + "11: \x84ndert QQ0UPB (Eintragsnummer 0): Status TE -> OK\n" + U +
          "13: neue Station QQ0UPC (Eintragsnummer 0)\n" + U +
          "14: entfernt QQ0UPC mit 1 Eintrag und 0 Links\n" + U +
          "16: neuer Link QQ0UPA - QQ0UPB\n" + U +
          "17: \x84ndert den Link QQ0UPA - QQ0UPB: Status TE -> OK, Baudrate 9600 -> 19200\n" + U +
          "19: ohne Wirkung: QQ0UPC ist entfernt (Zeile 14)\n" + S +
          "1: Hinweis: der Update-Lauf schreibt die Liste ohne ihre 19 Zeilen neu, die keine "
          "Stationen sind (Kommentare, leere Zeilen, Text)\n" +
          L +
          "1: Hinweis: der Update-Lauf schreibt die Liste ohne ihre 10 Zeilen neu, die "
          "keine Links sind (Kommentare, leere Zeilen, Text)\n"
          "Update-File beispiel.upd: 8 Zeilen mit Wirkung, 1 ohne; danach Hopwatch.STN "
          "mit 70 Eintr\x84gen, Hopwatch.LNK mit 96 Links: 1 Fehler, 2 Hinweise.\n");
  EXPECT_EQ(r.status, 1);  // the last line of the example acts on nothing
  EXPECT_EQ(DirState(dir.path()), before);
  // The real run comes last because it rewrites the lists. Its result must match what the dry run
  // announced: 70 entries, 96 links and no finding.
  ASSERT_EQ(Check(dir, {"beispiel.upd"}).status, 0);
  EXPECT_EQ(Check(dir).out, Summary(70, 96, "keine Befunde"));
}

// Update lines of every kind that act and that do not; the lists as the update would write them
// are checked, each finding at the line its entry comes from. What the check then finds in the
// lists written by the real update run, the dry run has said.
TEST(CheckDryRun, EveryKindOfLine) {
  TempDir dir;
  WriteFile(dir / "Hopwatch.STN",
            DosLines({kComment, kAA, kBB, kCC,
                      "QQ0DD    ,1,OK,2401,DI,FN,RM,  438.300,  1200,QQ1DD ,JO43DD,Dorf,Digi"}));
  WriteFile(dir / "Hopwatch.LNK",
            DosLines({kAB, kBC, "QQ0CC    ,QQ0XY    ,OK,2401,  9600",
                      "QQ0DD    ,QQ0DD    ,OK,2401,  9600", "QQ0AA    ,QQ0DD    ,OK,2401,  9600"}));
  WriteFile(dir / "u.upd",
            DosLines({"; Update", "AS:QQ0EE,0,OK,2612,DI,FN,RM,438.100,9600,QQ1EE,JO44EE,Eheim,Neu",
                      "MS:QQ0BB,0,OK,2612,,DB,PC,,,,,,",
                      "AS:QQ0FF,0,XX,2699,DI,FN,RM,438.100,9600,QQ1FF,JO44F,Fheim,Fehler",
                      "DS:QQ0CC", "AL:QQ0EE,QQ0AA,OK,2612,9600", "AL:QQ0EE, QQ0BB,OK,2612,9600",
                      "DL:QQ0AA,QQ0BB", "DL:QQ0AA,QQ0BB", "ML:QQ0AA,QQ0DD,TE,,19200",
                      "as:QQ0GG,0,OK,2612,DI,FN,RM,438.100,9600,QQ1GG,JO44GG,Gheim,Klein",
                      "  # Kommentar?", "Stand Dezember",
                      "AS:QQ0HH,0,OK,2612,DI,FN,RM,438.100,9600,QQ1HH,JO44HH,M\xC3\xBChlberg,UTF",
                      "DS:QQ0ZZ", "AL:QQ0EE,QQ0EE,OK,2612,9600", "AS:QQ0AA"}));
  auto before = DirState(dir.path());
  RunResult r = Check(dir, {"--check", "u.upd"});
  const std::string U = "u.upd:";
  // Findings about the resulting lists name the line an entry came from, so the bad date of QQ0FF
  // is reported at u.upd:4. The odd status and locator of that same line give no finding, here or
  // after the real run. Of the links, only QQ0AA - QQ0DD and the new QQ0EE - QQ0AA remain.
  EXPECT_EQ(
      r.out,
      U + "2: neue Station QQ0EE (Eintragsnummer 0)\n" + U +
          "3: \x84ndert QQ0BB (Eintragsnummer 1): Status TE -> OK, Stand 2402 -> 2612\n" + U +
          "4: neue Station QQ0FF (Eintragsnummer 0)\n" + U +
          "5: entfernt QQ0CC mit 1 Eintrag und 1 Link\n" + U + "6: neuer Link QQ0EE - QQ0AA\n" + U +
          "7: ohne Wirkung: Leerzeichen in Rufzeichen B \" QQ0BB\": ein neuer Link beh\x84lt "
          "die Leerzeichen der Zeile\n" +
          U + "8: entfernt den Link QQ0AA - QQ0BB\n" + U +
          "9: ohne Wirkung: kein Link QQ0AA - QQ0BB in der Linkliste (entfernt in Zeile 8)\n" + U +
          "10: \x84ndert den Link QQ0AA - QQ0DD: Status OK -> TE, Baudrate 9600 -> 19200\n" + U +
          "11: ohne Wirkung: keine Update-Zeile (nur AS:, MS:, DS:, AL:, ML: und DL: "
          "gelten, in Gro\xE1"
          "buchstaben und ohne Leerzeichen)\n" +
          U + "12: ohne Wirkung: Leerzeichen vor \"#\", weder Kommentar noch Update-Zeile\n" + U +
          "13: Hinweis: keine Update-Zeile, wird \x81"
          "bersprungen\n" +
          U + "14: neue Station QQ0HH (Eintragsnummer 0)\n" + U +
          "14: Hinweis: Zeile in UTF-8 gelesen und in Codepage 437 umgesetzt\n" + U +
          "15: ohne Wirkung: QQ0ZZ steht nicht in der Stationsliste\n" + U +
          "16: neuer Link von QQ0EE zu sich selbst: er kommt nicht in die Linkliste\n" + U +
          "17: ohne Wirkung: weniger als zwei Kommas, keine Station (QTH und Infos sind die "
          "beiden letzten Felder)\n" +
          S +
          "1: Hinweis: der Update-Lauf schreibt die Liste ohne ihre 1 Zeile neu, die "
          "keine Stationen sind (Kommentare, leere Zeilen, Text)\n" +
          L +
          "3: der Update-Lauf \x81"
          "bernimmt den Link nicht: QQ0XY steht nicht in der "
          "Stationsliste\n" +
          L +
          "4: der Update-Lauf \x81"
          "bernimmt den Link von QQ0DD zu sich selbst nicht\n" +
          U + "4: Stand \"2699\" ist kein Datum JJMM mit einem Monat 01 bis 12\n" +
          "Update-File u.upd: 8 Zeilen mit Wirkung, 7 ohne; danach Hopwatch.STN mit 6 "
          "Eintr\x84gen, Hopwatch.LNK mit 2 Links: 10 Fehler, 3 Hinweise.\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(DirState(dir.path()), before);

  std::vector<std::string> said = FindingTexts(r.out);
  ASSERT_EQ(Check(dir, {"u.upd"}).status, 0);
  RunResult after = Check(dir);
  EXPECT_EQ(after.out, S + "5: Stand \"2699\" ist kein Datum JJMM mit einem Monat 01 bis 12\n" +
                           Summary(6, 2, "1 Fehler"));
  // The comparison goes one way: what the check finds afterwards must have been said before. The
  // dry run may say more, as it also describes the update lines and links that are not taken over.
  for (const std::string& text : FindingTexts(after.out))
    EXPECT_NE(std::find(said.begin(), said.end(), text), said.end()) << text;
}

// Lines that act on what earlier lines of the file added or removed: a station removed and added
// again, then changed; a second entry added, then changed; a connection removed, added again the
// other way round, changed, changed from its other end, removed, added. Each line says what it
// does to the entry or connection it reaches.
TEST(CheckDryRun, LinesActOnWhatEarlierLinesAddedOrRemoved) {
  TempDir dir;
  WriteFile(dir / "Hopwatch.STN", DosLines({kAA, kBB, kCC}));
  WriteFile(dir / "Hopwatch.LNK", DosLines({kAB, kBC}));
  WriteFile(dir / "u.upd",
            DosLines({"DS:QQ0CC", "AS:QQ0CC,1,OK,2612,DI,FN,RM,438.1,9600,QQ1CC,JO42CC,Neu,Wieder",
                      "MS:QQ0CC,0,TE,,,,,,,,,,",
                      "AS:QQ0BB,2,OK,2612,DI,FN,RM,438.2,1200,QQ2BB,JO41BB,Zwei,Zweiter",
                      "MS:QQ0BB,0,DF,,,FN,RM,,,,,,", "DL:QQ0AA,QQ0BB",
                      "AL:QQ0BB,QQ0AA,OK,2612,19200", "ML:QQ0AA,QQ0BB,TE,,", "ML:QQ0CC,QQ0BB,OK,,,",
                      "DL:QQ0BB,QQ0AA", "ML:QQ0AA,QQ0BB,OK,,"}));
  RunResult r = Check(dir, {"--check", "u.upd"});
  const std::string U = "u.upd:";
  EXPECT_EQ(r.out,
            U + "1: entfernt QQ0CC mit 1 Eintrag und 1 Link\n" + U +
                "2: neue Station QQ0CC (Eintragsnummer 1)\n" + U +
                "3: \x84ndert QQ0CC (Eintragsnummer 1): Status OK -> TE, Software FN -> "
                "leer, Hardware RM -> leer\n" +
                U +
                "4: neuer Eintrag von QQ0BB (Eintragsnummer 2, jetzt 2 Eintr\x84ge; Feld 2 "
                "w\x84hlt keinen der Eintr\x84ge zum \x8Endern)\n" +
                U + "5: \x84ndert QQ0BB (Eintragsnummer 2): Status OK -> DF\n" + U +
                "6: entfernt den Link QQ0AA - QQ0BB\n" + U + "7: neuer Link QQ0BB - QQ0AA\n" + U +
                "8: \x84ndert den Link QQ0BB - QQ0AA: Status OK -> TE\n" + U +
                "9: \x84ndert den Link QQ0BB - QQ0CC: Status TE -> OK\n" + U +
                "10: entfernt den Link QQ0BB - QQ0AA\n" + U + "11: neuer Link QQ0AA - QQ0BB\n" +
                "Update-File u.upd: 11 Zeilen mit Wirkung, 0 ohne; danach Hopwatch.STN mit "
                "4 Eintr\x84gen, Hopwatch.LNK mit 2 Links: keine Befunde.\n");
  EXPECT_EQ(r.status, 0);
}

// The update file's byte order mark is noted at its first line, which takes effect; the lists'
// marks are not, since the update run writes the lists anew without them.
TEST(CheckDryRun, ByteOrderMarkOfTheUpdateFile) {
  TempDir dir;
  WriteFile(dir / "Hopwatch.STN", kBom + DosLines({kAA, kBB}));
  WriteFile(dir / "Hopwatch.LNK", kBom + DosLines({kAB}));
  // The mark stands directly in front of "DS:". If it were taken as part of the line, the line
  // would not count as an update line and QQ0BB would stay.
  WriteFile(dir / "u.upd", kBom + "DS:QQ0BB\r\n");
  RunResult r = Check(dir, {"--check", "u.upd"});
  // Only the update file's mark is noted, although both lists begin with one too. A note alone
  // keeps the status at 0, and removing QQ0BB takes the only link along.
  EXPECT_EQ(r.out,
            "u.upd:1: entfernt QQ0BB mit 1 Eintrag und 1 Link\n"
            "u.upd:1: Hinweis: " +
                kBomNote +
                "\n"
                "Update-File u.upd: 1 Zeile mit Wirkung, 0 ohne; danach Hopwatch.STN mit 1 "
                "Eintrag, Hopwatch.LNK mit 0 Links: 1 Hinweis.\n");
  EXPECT_EQ(r.status, 0);
}

// A dry run over an update file that cannot be read, or that is one of the data files, stops
// with the update run's message and status.
TEST(CheckDryRun, UpdateFilesThatAreRefused) {
  TempDir dir;
  WriteFile(dir / "Hopwatch.STN", DosLines({kAA, kBB}));
  WriteFile(dir / "Hopwatch.LNK", DosLines({kAB}));
  RunResult missing = Check(dir, {"--check", "neu.upd"});
  // The status 2 is the Linux error number for a missing file, and the 22 below is that for an
  // invalid argument.
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(
      missing.out,
      "\n Update-File neu.upd kann nicht bearbeitet werden.\n Programm vorzeitig beendet.\n\n");
  // The station list is given as the update file. The run must refuse it by its identity and not
  // try to read its lines as updates.
  RunResult list = Check(dir, {"--check", "Hopwatch.STN"});
  EXPECT_EQ(list.status, 22);
  EXPECT_EQ(list.out,
            "\n Update-File Hopwatch.STN ist die Stationsliste Hopwatch.STN und kein Update-File.\n"
            " Programm vorzeitig beendet.\n\n");
}

// Where the update run would stop, the dry run says so and checks no lists it would not write.
TEST(CheckDryRun, RunsThatStop) {
  // A new station, valid by itself. In the rows where it is applied it shows which part of the run
  // still goes ahead, and with a full station table it is the line that stops the run.
  const std::string add = "AS:QQ9999,0,OK,2612,DI,FN,RM,438.1,9600,QQ1DD,JO44DD,Dorf,Neu\r\n";
  struct Case {
    const char* name;
    std::string stations, links, update, out;
    // What the real update run ends with. The dry run itself ends with 1 in each row, since a stop
    // is an error among its findings. Link slots again give the low 8 bits: 9300 is 84 and 9301 is
    // 85.
    int runStatus;
  } cases[] = {
      {"OneComma", DosLines({kAA, "QQ0AB,x"}), "", add,
       S + "2: Zeile mit nur einem Komma: HOPBUILD bricht hier ab (\"Keine Leerzeilen in "
           "Hopwatch.STN erlaubt!\")\n"
           "Update-File u.upd: 0 Zeilen mit Wirkung, 0 ohne; der Update-Lauf bricht beim Lesen "
           "der Stationsliste ab, keine Liste wird geschrieben: 1 Fehler.\n",
       2},
      {"StationTableFull", Stations(3799), "", "; voll\r\n" + add,
       "u.upd:2: hier bricht der Update-Lauf ab (Exit-Status 216): die Stationstabelle ist voll, "
       "keine Liste wird geschrieben\n"
       "Update-File u.upd: 0 Zeilen mit Wirkung, 1 ohne; der Update-Lauf bricht in Zeile 2 ab: "
       "1 Fehler.\n",
       216},
      {"LinkTableFull", Stations(100), Pairs(4649), "AL:QQ0098,QQ0097,OK,2612,9600\r\n" + add,
       "u.upd:1: hier bricht der Update-Lauf ab (Exit-Status 84): die Linktabelle ist voll, nur "
       "die Stationsliste wird geschrieben\n"
       "u.upd:2: neue Station QQ9999 (Eintragsnummer 0)\n"
       "Update-File u.upd: 1 Zeile mit Wirkung, 1 ohne; der Update-Lauf bricht in Zeile 1 ab: "
       "1 Fehler.\n",
       84},  // slot 9300
      {"LinkListTooLong", Stations(100), Pairs(4650), add,
       "u.upd:1: neue Station QQ9999 (Eintragsnummer 0)\n" + L +
           "4650: der Update-Lauf bricht hier ab (Exit-Status 85): die Linktabelle ist voll, nur "
           "die Stationsliste wird geschrieben\n"
           "Update-File u.upd: 1 Zeile mit Wirkung, 0 ohne; der Update-Lauf bricht beim Lesen der "
           "Linkliste ab, nur die Stationsliste wird geschrieben: 1 Fehler.\n",
       85},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir / "Hopwatch.STN", c.stations);
    WriteFile(dir / "Hopwatch.LNK", c.links);
    WriteFile(dir / "u.upd", c.update);
    auto before = DirState(dir.path());
    RunResult r = Check(dir, {"--check", "u.upd"});
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(DirState(dir.path()), before);
    // The real run follows the comparison of the directory, because in the link cases it writes
    // the station list before it stops.
    EXPECT_EQ(Check(dir, {"u.upd"}).status, c.runStatus);
  }
}

// An update file named like the option stays reachable by its path; "--check" only counts as
// the first argument, and with two more arguments it gives its usage.
TEST(Check, OptionOnlyAsFirstArgument) {
  TempDir dir;
  WriteFile(dir / "Hopwatch.STN", DosLines({kAA, kBB}));
  WriteFile(dir / "Hopwatch.LNK", DosLines({kAB}));
  // The file has the option's own name, and its one line removes QQ0BB, so the station list shows
  // whether it was used as an update file.
  WriteFile(dir / "--check", "DS:QQ0BB\r\n");
  // With "./" in front, the argument is no longer equal to "--check" and is taken as a path. The
  // station list compared below has lost QQ0BB, so a real update ran and not a check.
  RunResult update = Check(dir, {"./--check"});
  EXPECT_EQ(update.status, 0);
  EXPECT_EQ(ReadFile(dir / "Hopwatch.STN"), DosLines({kAA}));
  // As the second argument, "--check" has no meaning of its own: two arguments that do not begin
  // with the option give the general usage and status 0.
  RunResult usage = Check(dir, {"x", "--check"});
  EXPECT_EQ(usage.status, 0);
  EXPECT_NE(usage.out.find("Aufruf:"), std::string::npos);
  // The check takes at most one update file. With a second one it prints its own usage and ends
  // with 22, so a script cannot mistake the call for a check without errors.
  RunResult tooMany = Check(dir, {"--check", "a", "b"});
  EXPECT_EQ(tooMany.status, 22);
  EXPECT_EQ(tooMany.out,
            "\nAufruf:\n"
            "HOPBUILD --check            - pr\x81"
            "ft Hopwatch.STN und Hopwatch.LNK\n"
            "HOPBUILD --check UpdateFile - zeigt, was das Update-File bewirken w\x81rde\n");
}

}  // namespace
}  // namespace hop::test
