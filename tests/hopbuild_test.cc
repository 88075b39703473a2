// hopbuild without arguments, run as a program on small data directories: its console output,
// its exit status and the fast-load file it writes, compared byte for byte with expectations
// assembled by hand from the list formats and the record layouts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "util/e2e.h"
#include "util/hopbuild_expect.h"

namespace hop::test {
namespace {

// Cuts the text to n characters or fills it with blanks on the right, because the text fields of a
// record have a fixed width. For a call, n is 9: "QQ0AA" becomes "QQ0AA" and four blanks.
std::string Fit(const std::string& text, size_t n) {
  std::string result = text.substr(0, std::min(n, text.size()));
  result.resize(n, ' ');
  return result;
}

// Pads with zeros on the left: Number(7, 3) gives "007". Equal width makes the alphabetical order
// of generated calls the same as their numeric order, so long lists built with it bring no order
// warning. std::min keeps the unsigned subtraction from wrapping when the number is longer than
// digits; such a number is returned whole.
std::string Number(int i, int digits) {
  std::string s = std::to_string(i);
  return std::string(static_cast<size_t>(digits) - std::min<size_t>(s.size(), digits), '0') + s;
}

// A station line with every field, and the record it gives.
std::string FullLine(const std::string& call, const std::string& type = "DI") {
  // Thirteen fields, the call first. FullRecord holds the values these give, so a change to a
  // field here needs the matching change there. The last two, place and remark, have no
  // counterpart in the record.
  return call + ",1,O,2401," + type + ",FN,TN,438.300,9600,QQ1XY,JN48QM,Hinterdorf,Knoten";
}
// The type is passed as its code and has to match the letters given to FullLine: DI is 0, MB is 1,
// GW is 3. The frequency stands at the right of its nine characters, the operator's call at the
// left of its six.
St FullRecord(const std::string& call, int type = 0) {
  return St{Fit(call, 9), 1, 0, "2401", type, 0, 0, "  438.300", 9600, "QQ1XY ", "JN48QM"};
}

// Printed after the banner when hopbuild gets two or more arguments. The character set test cuts
// the output at "\nAufruf:", so the text has to go on starting with that.
const std::string kUsage =
    "\nAufruf:\n"
    "HOPBUILD            - Erzeugt HOPWATCH.FST aus\n"
    "                     Hopwatch.STN und Hopwatch.LNK\n"
    "HOPBUILD UpdateFile - Verarbeitet Update-File und schreibt\n"
    "                     Hopwatch.STN und Hopwatch.LNK neu\n";

// The stage lines and dots appear in the order of the work, so an expected output made of these
// constants also shows how far a stopped run came.
const std::string kStageStations = "\n\rDigipeater laden \r\n";
const std::string kStageLinks = "\n\rLinktabelle aufbauen \r\n";
// The message speaks of empty lines, but what brings it is a line with exactly one comma; empty
// lines and lines without a comma are skipped, as ShapesOfLines shows. The blank after \x07 also
// ends the hex escape, which would otherwise take in following hex digits.
const std::string kEmptyLineStop = "\n\n\r\x07 Keine Leerzeilen in Hopwatch.STN erlaubt!\n\n";

// A data directory that is also the current directory of the run.
struct Data {
  TempDir dir;
  // Writes both lists, even if one is empty, because a run that lacks either one ends with an
  // error status. Calling it does not touch a fast-load file already there.
  void Lists(const std::string& stations, const std::string& links) {
    WriteFile(dir / "Hopwatch.STN", stations);
    WriteFile(dir / "Hopwatch.LNK", links);
  }
  // The directory is passed twice: as the current directory and as the value of DIGIDATA. The
  // tests of the data directory call RunBuilder themselves to keep the two apart.
  RunResult Build(const std::vector<std::string>& args = {}) {
    return RunBuilder(dir.path(), dir.path(), args);
  }
  // Reads the file anew at each call, so a test can look at it before and after a run.
  std::string Fst() { return ReadFile(dir / "Hopwatch.FST"); }
};

// --- The run as a whole ---------------------------------------------------------------------

TEST(HopbuildRunTest, CompleteBuild) {
  Data d;
  d.Lists(
      DosLines({"# Stationsliste", FullLine("QQ0AA"), FullLine("QQ0BB", "MB"), FullLine("QQ0CC")}),
      DosLines({"; Links", "QQ0AA,QQ0CC,OK,2402,9600", "QQ0CC,QQ0BB,TE,2403,1200"}));
  RunResult r = d.Build();
  EXPECT_EQ(r.status, 0);
  // The three strings are what the station, link and sort stages print besides their headings; the
  // numbers count station and link records. Each connection is stored once in each direction, so
  // two lines of the link list count as 4.
  EXPECT_EQ(r.out, BuildOutput("", "", ".", 3, 4));
  EXPECT_EQ(r.err, "");
  // The selection sort over From 1, 3, 3, 2 swaps slots 2 and 4: 3->2 now stands before 3->1.
  std::string expected =
      FastFile({FullRecord("QQ0AA"), FullRecord("QQ0BB", 1), FullRecord("QQ0CC")},
               {Ln{1, 3, 0, 0, "2402", 9600, 6}, Ln{2, 3, 0, 2, "2403", 1200, 52},
                Ln{3, 2, 1, 2, "2403", 1200, 52}, Ln{3, 1, 0, 0, "2402", 9600, 6}});
  // 4 leading bytes, 3 stations of 48 and 4 links of 24: 4 + 144 + 96 = 244. This checks the
  // expectation itself before the program's file is held against it.
  EXPECT_EQ(expected.size(), 244u);
  EXPECT_EQ(d.Fst(), expected);
}

TEST(HopbuildRunTest, TwoStationsOneConnectionMake148Bytes) {
  Data d;
  // The line names QQ0B first, so the records start out as 2->1, 1->2. The file has 1->2 first, so
  // even a single connection has to go through the sort.
  d.Lists(DosLines({FullLine("QQ0A"), FullLine("QQ0B")}), DosLines({"QQ0B,QQ0A,OK,2401,2400"}));
  RunResult r = d.Build();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, BuildOutput("", "", ".", 2, 2));
  std::string fst = d.Fst();
  // 4 + 2 * 48 + 2 * 24 = 148. The size is checked apart from the content because a wrong size is
  // easier to read in a failure than two differing byte strings.
  EXPECT_EQ(fst.size(), 148u);
  EXPECT_EQ(fst, FastFile({FullRecord("QQ0A"), FullRecord("QQ0B")},
                          {Ln{1, 2, 0, 0, "2401", 2400, 16}, Ln{2, 1, 0, 0, "2401", 2400, 16}}));
}

TEST(HopbuildRunTest, TwoOrMoreArgumentsPrintTheUsageAndTouchNothing) {
  // Two and three arguments are tried. One argument is left out because it names an update file
  // and starts another kind of run.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"a", "b"}, std::vector<std::string>{"upd.txt", "x", "y"}}) {
    Data d;
    d.Lists(DosLines({FullLine("QQ0A")}), "");
    WriteFile(d.dir / "Hopwatch.FST", "old");
    // A time far in the past shows a rewrite that the content alone might not: if the file were
    // written again, its time would become the current one.
    SetMtime(d.dir / "Hopwatch.FST", 1000000);
    RunResult r = d.Build(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "\n" + BuilderBanner() + "\n" + kUsage);
    EXPECT_EQ(d.Fst(), "old");
    struct stat st;
    // ASSERT rather than EXPECT, since st holds no usable values if stat fails.
    ASSERT_EQ(stat((d.dir / "Hopwatch.FST").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1000000);
    EXPECT_FALSE(FileExists(d.dir / "a"));
  }
}

// A list that yields no entry is valid: the run ends with status 0 and replaces the fast-load file
// by one with zero records.
TEST(HopbuildRunTest, ListsOfOnlyCommentsGiveAnEmptyFastFile) {
  // The commented lines would count if the comment sign were missed: the first is a full station
  // line, and "; a,b" has the single comma that stops a run. "\x1A" is the end-of-file character
  // of DOS text files; a list holding just that reads like an empty one.
  struct Case {
    std::string stations, links;
  } cases[] = {
      {DosLines({"# QQ0A,1,O,2401,DI,FN,TN,438.300,9600,QQ1XY,JN48QM,Ort,Info", "; a,b"}),
       DosLines({"# QQ0A,QQ0B,OK,2401,9600", ";QQ0A,QQ0B"})},
      {"", ""},
      {"\x1A", "\x1A"},
  };
  for (const Case& c : cases) {
    Data d;
    d.Lists(c.stations, c.links);
    RunResult r = d.Build();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, BuildOutput("", "", ".", 0, 0));
    // With no records only the four leading bytes are left, all zero.
    EXPECT_EQ(d.Fst(), std::string(4, '\0'));
  }
}

// --- The station list ----------------------------------------------------------------------

TEST(HopbuildStationListTest, FieldsOfAStationLine) {
  // The fields of FullLine without the call, which the loop puts in front. As the first case it
  // shows that the unchanged line gives the unchanged record.
  const std::string base = "1,O,2401,DI,FN,TN,438.300,9600,QQ1XY,JN48QM,Hinterdorf,Knoten";
  // Numbers may be written in hex with a dollar sign: $10 is 16 and $2580 is 9600. An entry number
  // keeps its low 8 bits, so 300 gives 300 - 256 = 44 and -1 gives 255. A baud rate that is not a
  // whole number in the signed 32-bit range becomes 1200: 2147483648 is one too large, and
  // $FFFFFFFF is not read as -1.
  struct Case {
    std::string rest;  // everything after the call and its comma
    // Edits the record FullRecord gives for the line. Fields it leaves alone keep their base
    // values and are compared too, so a value that slips into a neighbouring field is noticed.
    // Letters with no code of their own fall to a rest value: 6 for the status, 15 for the type,
    // 17 for the software, 8 for the hardware.
    std::function<void(St&)> change;
  } cases[] = {
      {base, [](St&) {}},
      // entry number: low 8 bits of a whole number, else 0
      {"300,O,2401,DI,FN,TN,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.entryNo = 44; }},
      {"-1,O,2401,DI,FN,TN,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.entryNo = 255; }},
      {"256,O,2401,DI,FN,TN,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.entryNo = 0; }},
      {"$10,O,2401,DI,FN,TN,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.entryNo = 16; }},
      {"X,O,2401,DI,FN,TN,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.entryNo = 0; }},
      {",O,2401,DI,FN,TN,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.entryNo = 0; }},
      // status
      {"1,OK,2401,DI,FN,TN,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.status = 0; }},
      {"1,P,2401,DI,FN,TN,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.status = 1; }},
      {"1,TE,2401,DI,FN,TN,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.status = 2; }},
      {"1,D,2401,DI,FN,TN,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.status = 3; }},
      {"1,W,2401,DI,FN,TN,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.status = 6; }},
      {"1,I,2401,DI,FN,TN,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.status = 5; }},
      {"1,X,2401,DI,FN,TN,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.status = 6; }},
      {"1,,2401,DI,FN,TN,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.status = 6; }},
      // date
      {"1,O,240199,DI,FN,TN,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.stand = "2401"; }},
      {"1,O,24,DI,FN,TN,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.stand = "24  "; }},
      {"1,O,,DI,FN,TN,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.stand = "    "; }},
      // type
      {"1,O,2401,D,FN,TN,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.type = 15; }},
      {"1,O,2401,DX,FN,TN,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.type = 4; }},
      {"1,O,2401,DB,FN,TN,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.type = 15; }},
      {"1,O,2401,MB,FN,TN,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.type = 1; }},
      {"1,O,2401,L,FN,TN,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.type = 2; }},
      {"1,O,2401,GW,FN,TN,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.type = 3; }},
      {"1,O,2401,WX,FN,TN,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.type = 5; }},
      {"1,O,2401,TI,FN,TN,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.type = 6; }},
      {"1,O,2401,UN,FN,TN,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.type = 7; }},
      {"1,O,2401,X,FN,TN,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.type = 15; }},
      {"1,O,2401,,FN,TN,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.type = 15; }},
      // software
      {"1,O,2401,DI,TH,TN,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.software = 1; }},
      {"1,O,2401,DI,TO,TN,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.software = 2; }},
      {"1,O,2401,DI,TN,TN,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.software = 3; }},
      {"1,O,2401,DI,KN,TN,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.software = 4; }},
      {"1,O,2401,DI,WA,TN,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.software = 5; }},
      {"1,O,2401,DI,OE,TN,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.software = 6; }},
      {"1,O,2401,DI,BC,TN,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.software = 7; }},
      {"1,O,2401,DI,DW,TN,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.software = 8; }},
      {"1,O,2401,DI,SN,TN,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.software = 9; }},
      {"1,O,2401,DI,G8,TN,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.software = 10; }},
      {"1,O,2401,DI,DB,TN,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.software = 11; }},
      {"1,O,2401,DI,DP,TN,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.software = 12; }},
      {"1,O,2401,DI,FB,TN,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.software = 13; }},
      {"1,O,2401,DI,BM,TN,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.software = 14; }},
      {"1,O,2401,DI,IP,TN,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.software = 15; }},
      {"1,O,2401,DI,DC,TN,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.software = 16; }},
      {"1,O,2401,DI,F,TN,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.software = 17; }},
      {"1,O,2401,DI,TX,TN,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.software = 17; }},
      {"1,O,2401,DI,B,TN,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.software = 17; }},
      {"1,O,2401,DI,DX,TN,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.software = 17; }},
      {"1,O,2401,DI,,TN,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.software = 17; }},
      // hardware
      {"1,O,2401,DI,FN,RM,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.hardware = 1; }},
      {"1,O,2401,DI,FN,FA,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.hardware = 2; }},
      {"1,O,2401,DI,FN,SE,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.hardware = 3; }},
      {"1,O,2401,DI,FN,PC,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.hardware = 4; }},
      {"1,O,2401,DI,FN,ST,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.hardware = 5; }},
      {"1,O,2401,DI,FN,AM,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.hardware = 6; }},
      {"1,O,2401,DI,FN,UX,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.hardware = 7; }},
      {"1,O,2401,DI,FN,S,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.hardware = 8; }},
      {"1,O,2401,DI,FN,SX,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.hardware = 8; }},
      {"1,O,2401,DI,FN,,438.300,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.hardware = 8; }},
      // user frequency
      {"1,O,2401,DI,FN,TN,144.850,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.userQrg = "  144.850"; }},
      {"1,O,2401,DI,FN,TN,-1.0,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.userQrg = "     -1.0"; }},
      {"1,O,2401,DI,FN,TN,1234.56789,9600,QQ1XY,JN48QM,Q,I",
       [](St& s) { s.userQrg = "1234.5678"; }},
      {"1,O,2401,DI,FN,TN,,9600,QQ1XY,JN48QM,Q,I", [](St& s) { s.userQrg = "         "; }},
      // baud rate of the user access
      {"1,O,2401,DI,FN,TN,438.300,,QQ1XY,JN48QM,Q,I", [](St& s) { s.baud = 1200; }},
      {"1,O,2401,DI,FN,TN,438.300,SCHNELL,QQ1XY,JN48QM,Q,I", [](St& s) { s.baud = 1200; }},
      {"1,O,2401,DI,FN,TN,438.300,2400.5,QQ1XY,JN48QM,Q,I", [](St& s) { s.baud = 1200; }},
      {"1,O,2401,DI,FN,TN,438.300,$2580,QQ1XY,JN48QM,Q,I", [](St& s) { s.baud = 9600; }},
      {"1,O,2401,DI,FN,TN,438.300,-1,QQ1XY,JN48QM,Q,I", [](St& s) { s.baud = -1; }},
      {"1,O,2401,DI,FN,TN,438.300,2147483648,QQ1XY,JN48QM,Q,I", [](St& s) { s.baud = 1200; }},
      {"1,O,2401,DI,FN,TN,438.300,$FFFFFFFF,QQ1XY,JN48QM,Q,I", [](St& s) { s.baud = 1200; }},
      // operator
      {"1,O,2401,DI,FN,TN,438.300,9600,QQ1ABCDEF,JN48QM,Q,I", [](St& s) { s.sysOp = "QQ1ABC"; }},
      {"1,O,2401,DI,FN,TN,438.300,9600,,JN48QM,Q,I", [](St& s) { s.sysOp = "      "; }},
      // locator: exactly six characters or none
      {"1,O,2401,DI,FN,TN,438.300,9600,QQ1XY,JN48,Q,I", [](St& s) { s.locator = "      "; }},
      {"1,O,2401,DI,FN,TN,438.300,9600,QQ1XY,JN48QMA,Q,I", [](St& s) { s.locator = "      "; }},
      {"1,O,2401,DI,FN,TN,438.300,9600,QQ1XY,jo62qm,Q,I", [](St& s) { s.locator = "JO62QM"; }},
      {"1,O,2401,DI,FN,TN,438.300,9600,QQ1XY,,Q,I", [](St& s) { s.locator = "      "; }},
  };
  // The leading comment line shifts the indices by one: expected[i] belongs to lines[i + 1].
  std::vector<std::string> lines{"# Felder"};
  std::vector<St> expected;
  int n = 0;
  for (const Case& c : cases) {
    // Numbering from 001 upwards keeps the calls in alphabetical order, as the expected output has
    // no warning.
    std::string call = "QQ" + Number(++n, 3);
    lines.push_back(call + "," + c.rest);
    St s = FullRecord(call);
    c.change(s);
    expected.push_back(s);
  }
  Data d;
  d.Lists(DosLines(lines), "");
  RunResult r = d.Build();
  EXPECT_EQ(r.status, 0);
  // The first string is empty because a station dot comes when the next free slot reaches 100,
  // that is after 99 stations. From 99 cases on, dots have to be expected here.
  EXPECT_EQ(r.out, BuildOutput("", "", ".", n, 0));
  std::string fst = d.Fst();
  // The loop below cuts the file at fixed offsets; substr throws if an offset lies beyond the end,
  // so a wrong size has to stop the test here.
  ASSERT_EQ(fst.size(), 4 + 48 * expected.size());
  // Comparing 48 bytes at a time lets a failure name the line of the list it comes from, which one
  // comparison of the whole file could not do.
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(fst.substr(4 + 48 * i, 48), StationBytes(expected[i])) << lines[i + 1];
}

TEST(HopbuildStationListTest, ShapesOfLines) {
  const std::string crlf = "\r\n";
  // The line ends are mixed on purpose: CR LF, LF alone, CR alone, and none after the last line.
  // Blanks disappear inside fields too, so "24 01" is read as 2401 and "438 .300" as 438.300, and
  // small letters in the call become capitals. A call of twelve characters is cut to nine.
  std::string stations =
      "QQ1A,B,Infos" + crlf +                                                        // 3 fields
      "QQ1B,2,T,2402,MB,BM,PC,439.100,1200,QQ2ZZ,JO62QM,f12,f13,Qth,Infos" + "\n" +  // 15 fields
      " qq1c , 1 , ok , 24 01 , d i , f n , t n , 438 .300 , 96 00 , qq1 xy , jn 48 qm ,  Unter"
      " Dorf , Mehr Info " +
      "\r" +                                 // blanks
      "nur Text ohne Komma" + crlf + crlf +  // skipped
      "QQ1DABCDEFGH,1,O,2401,DI,FN,TN,438.300,9600,QQ1XY,JN48QM,Q,I" + crlf +
      "# QQ9A,1,O,2401,DI,FN,TN,438.300,9600,QQ1XY,JN48QM,Q,I";  // a comment as the last line
  Data d;
  d.Lists(stations, "");
  RunResult r = d.Build();
  EXPECT_EQ(r.status, 0);
  // Four entries: the text without a comma, the empty line and the comment give none, and do not
  // stop the run either.
  EXPECT_EQ(r.out, BuildOutput("", "", ".", 4, 0));
  // The line with three fields keeps just its call; the other members stay at the defaults of St.
  // In the line with 15 fields the four after the locator leave no trace in the record.
  EXPECT_EQ(
      d.Fst(),
      FastFile({St{"QQ1A     "},
                St{"QQ1B     ", 2, 2, "2402", 1, 14, 4, "  439.100", 1200, "QQ2ZZ ", "JO62QM"},
                FullRecord("QQ1C"), FullRecord("QQ1DABCDE")},
               {}));
}

TEST(HopbuildStationListTest, OrderWarning) {
  Data d;
  // A call is held against the highest one so far, not against its neighbour: QQ0AZ comes after
  // QQ0A but is still below QQ0B, so it brings a warning as well. Equal calls in a row bring none.
  d.Lists(DosLines({FullLine("QQ0B"), FullLine("QQ0A"), FullLine("QQ0AZ"), FullLine("QQ0C"),
                    FullLine("QQ0C"), FullLine("QQ0C"), FullLine("QQ0D")}),
          "");
  RunResult r = d.Build();
  EXPECT_EQ(r.status, 0);
  // The warning shows the call at its stored width of nine characters, hence the blanks before the
  // line end.
  const std::string warnings =
      "\n\rWarnung: Station QQ0A     \n"
      "         nicht in alphabetischer Reihenfolge !!!\n"
      "\n\rWarnung: Station QQ0AZ    \n"
      "         nicht in alphabetischer Reihenfolge !!!\n";
  EXPECT_EQ(r.out, BuildOutput(warnings, "", ".", 7, 0));
  // The warning changes nothing in the result: the stations are stored in the order of the list,
  // not sorted.
  EXPECT_EQ(d.Fst(), FastFile({FullRecord("QQ0B"), FullRecord("QQ0A"), FullRecord("QQ0AZ"),
                               FullRecord("QQ0C"), FullRecord("QQ0C"), FullRecord("QQ0C"),
                               FullRecord("QQ0D")},
                              {}));
}

TEST(HopbuildStationListTest, LineWithOneCommaStopsTheRun) {
  // The exit status is the slot the bad line would have filled, goodLines + 1, cut to its low 8
  // bits, with 255 in place of 0. After 299 good lines it is 300 - 256 = 44.
  struct Case {
    int goodLines;
    std::string badLine;
    int status;
    std::string dots;
  } cases[] = {
      {0, "QQ0A,nur ein Komma", 1, ""}, {0, ",", 1, ""}, {2, "QQ0Z,1", 3, ""},
      {254, "QQ9Z,x", 255, ".."},  // slot 255
      {255, "QQ9Z,x", 255, ".."},  // slot 256: its low 8 bits, 0, would report success
      {299, "QQ9Z,x", 44, "..."},  // slot 300: the dot of slot 300 comes first
  };
  for (const Case& c : cases) {
    // Holds one comma but is a comment, so it must neither stop the run nor count as a slot.
    std::vector<std::string> lines{"# ein Komma: a,b"};
    for (int i = 1; i <= c.goodLines; ++i) lines.push_back(FullLine("QQ" + Number(i, 4)));
    lines.push_back(c.badLine);
    // A valid line after the bad one: the run has to end before it and not skip the bad line and
    // go on.
    lines.push_back(FullLine("QQ9ZZ"));
    Data d;
    d.Lists(DosLines(lines), DosLines({"QQ0001,QQ0002,OK,2401,9600"}));
    WriteFile(d.dir / "Hopwatch.FST", "old");
    RunResult r = d.Build();
    EXPECT_EQ(r.status, c.status) << c.goodLines;
    // Nothing follows the message: the link stage is not reached, although the link list holds a
    // valid line.
    EXPECT_EQ(r.out, BuildStart() + kStageStations + c.dots + kEmptyLineStop) << c.goodLines;
    EXPECT_EQ(d.Fst(), "old");
  }
}

TEST(HopbuildStationListTest, CapOf3799Stations) {
  std::vector<std::string> lines;
  std::vector<St> expected;
  // Fills the slots 1 to 3799. Reaching slot 3800 ends the reading of the list but not the run,
  // unlike the limit for links.
  for (int i = 1; i <= 3799; ++i) {
    std::string call = "QQ" + Number(i, 4);
    lines.push_back(FullLine(call));
    expected.push_back(FullRecord(call));
  }
  lines.push_back(FullLine("QQ9999"));  // not read any more
  lines.push_back("QQ9999,x");          // nor this, which would stop the run
  Data d;
  // QQ3799 is the last station stored, so its link shows that the last slot is usable. QQ9999 was
  // not read, so the second connection is dropped like one with an unknown call, and 2 link
  // records remain.
  d.Lists(DosLines(lines), DosLines({"QQ0001,QQ3799,OK,2401,9600", "QQ0001,QQ9999,OK,2401,9600"}));
  RunResult r = d.Build();
  EXPECT_EQ(r.status, 0);
  // A dot for the slots 100 ... 3700, the message when slot 3800 is reached, then its dot.
  EXPECT_EQ(r.out,
            WithViewerWarning(BuildOutput(std::string(37, '.') + "\n\rZu viele Digis !\n" + ".", "",
                                          ".", 3799, 2),
                              3799, 2));
  EXPECT_EQ(d.Fst(), FastFile(expected, {Ln{1, 3799, 0, 0, "2401", 9600, 6},
                                         Ln{3799, 1, 0, 0, "2401", 9600, 6}}));
}

// --- The link list -------------------------------------------------------------------------

TEST(HopbuildLinkListTest, StatusDateBaudAndWeight) {
  // A case gives the line after the two calls and the values that both records of the connection
  // share. Planned and defective links weigh 255 and wire links 1, whatever the baud rate. A baud
  // rate of 999999 turns the link into a wire link with a stored rate of 9600.
  struct Case {
    std::string rest;  // the link line after "A,B,"
    // The codes: in operation 0, planned 1, in test 2, defective 3, wire 4, unstable 5. Unknown or
    // missing letters count as in operation.
    int status;
    std::string stand;
    long baud;
    // In test weighs twice as much as in operation, but the doubling cannot start from the stored
    // weight: at 9600 the values are 6 and 13, not 6 and 12. Weights end at 255: for a link in
    // operation 42 baud gives 254 and 41 baud gives 255.
    int weight;
  } cases[] = {
      // in operation and the weight table
      {"OK,2401,300", 0, "2401", 300, 67},
      {"OK,2401,1200", 0, "2401", 1200, 26},
      {"OK,2401,2400", 0, "2401", 2400, 16},
      {"OK,2401,4800", 0, "2401", 4800, 10},
      {"OK,2401,9600", 0, "2401", 9600, 6},
      {"OK,2401,19200", 0, "2401", 19200, 4},
      {"OK,2401,38400", 0, "2401", 38400, 2},
      {"OK,2401,76800", 0, "2401", 76800, 2},
      // in test
      {"TE,2401,300", 2, "2401", 300, 134},
      {"TE,2401,1200", 2, "2401", 1200, 52},
      {"TE,2401,2400", 2, "2401", 2400, 32},
      {"TE,2401,4800", 2, "2401", 4800, 20},
      {"TE,2401,9600", 2, "2401", 9600, 13},
      {"TE,2401,19200", 2, "2401", 19200, 8},
      {"TE,2401,38400", 2, "2401", 38400, 5},
      {"TE,2401,76800", 2, "2401", 76800, 3},
      // unstable weighs like in test
      {"IS,2401,300", 5, "2401", 300, 134},
      {"IS,2401,9600", 5, "2401", 9600, 13},
      {"IS,2401,76800", 5, "2401", 76800, 3},
      // planned, defective, wire
      {"PL,2401,9600", 1, "2401", 9600, 255},
      {"DF,2401,300", 3, "2401", 300, 255},
      {"WI,2401,1200", 4, "2401", 1200, 1},
      {"W,2401,300", 4, "2401", 300, 1},
      // 999999 makes a wire link whatever the status said
      {"OK,2401,999999", 4, "2401", 9600, 1},
      {"PL,2401,999999", 4, "2401", 9600, 1},
      {"DF,2401,999999", 4, "2401", 9600, 1},
      {"TE,2401,999999", 4, "2401", 9600, 1},
      // a fifth field that is empty, not a number, or missing
      {"OK,2401,", 0, "2401", 1200, 26},
      {"TE,2401,", 2, "2401", 1200, 52},
      {"OK,2401,SCHNELL", 0, "2401", 1200, 26},
      {"TE,2401,9600,5", 2, "2401", 1200, 52},
      {"OK,2401,$2580", 0, "2401", 1200, 26},
      {"OK,2401,INF", 0, "2401", 1200, 26},
      {"OK,2401,5.", 0, "2401", 1200, 26},
      {"OK,2401,.5E4", 0, "2401", 1200, 26},
      {"OK", 0, "    ", 1200, 26},
      // four fields: the fourth is the baud rate
      {"OK,9600", 0, "    ", 9600, 6},
      {"TE,4800", 2, "    ", 4800, 20},
      // fractions and exponents: the weight from x, the baud rate without its fraction
      {"OK,2401,1200.9", 0, "2401", 1200, 26},
      {"OK,2401,1168.9", 0, "2401", 1168, 26},  // 1168 itself would weigh 27
      {"OK,2401,9.6E3", 0, "2401", 9600, 6},
      {"OK,2401,96E+2", 0, "2401", 9600, 6},
      {"OK,2401,96 00", 0, "2401", 9600, 6},
      // beyond the formula
      {"OK,2401,42", 0, "2401", 42, 254},
      {"OK,2401,41", 0, "2401", 41, 255},
      {"TE,2401,116", 2, "2401", 116, 255},
      {"OK,2401,0", 0, "2401", 0, 255},
      {"OK,2401,-300", 0, "2401", -300, 255},
      {"OK,2401,3000000000", 0, "2401", 1200, 26},
      {"OK,2401,1E400", 0, "2401", 1200, 26},
      // status letters
      {",2401,9600", 0, "2401", 9600, 6},
      {"X,2401,9600", 0, "2401", 9600, 6},
      {"ok,2401,9600", 0, "2401", 9600, 6},
      {" t e , 24 01 , 96 00 ", 2, "2401", 9600, 13},
      // date
      {"OK,240199,9600", 0, "2401", 9600, 6},
      {"OK,24,9600", 0, "24  ", 9600, 6},
  };
  // The comment line and the three unknown connections below take the indices 0 to 3, so the first
  // case stands at links[4]. The failure message at the end counts on this.
  std::vector<std::string> stations, links{"# A,B,Status,Stand,Baud"};
  std::vector<St> expectedStations;
  std::vector<Ln> expectedLinks;
  // Unknown calls: dropped without a word.
  links.push_back("QQ999,QQ001,OK,2401,9600");
  links.push_back("QQ001,QQ999,OK,2401,9600");
  // An empty call is treated like an unknown one. If any of these three lines were stored, the
  // record count and every later offset would be wrong.
  links.push_back("QQ001,,OK,2401,9600");
  int k = 0;
  for (const Case& c : cases) {
    ++k;
    // Each connection has stations of its own, a digipeater (type 0) and a mailbox (type 1), so
    // every From is unique and the sort keeps the order of the list.
    std::string a = "QQ" + Number(2 * k - 1, 3), b = "QQ" + Number(2 * k, 3);
    // Case 1 uses QQ001 and QQ002, case 2 QQ003 and QQ004. With at most 100 cases the numbers end
    // at 200, so QQ999 above stays unknown.
    stations.push_back(FullLine(a, "DI"));
    stations.push_back(FullLine(b, "MB"));
    expectedStations.push_back(FullRecord(a, 0));
    expectedStations.push_back(FullRecord(b, 1));
    links.push_back(a + "," + b + "," + c.rest);
    // The third value is the type of the station the link leads to: 1 on the way to the mailbox, 0
    // on the way back. The two stations have different types so that mixing up the ends would
    // show.
    expectedLinks.push_back(Ln{2 * k - 1, 2 * k, 1, c.status, c.stand, c.baud, c.weight});
    expectedLinks.push_back(Ln{2 * k, 2 * k - 1, 0, c.status, c.stand, c.baud, c.weight});
  }
  links.push_back("; QQ001,QQ002,OK,2401,9600");  // a comment as the last line
  ASSERT_LE(k, 100);                              // so that the sort has one small part
  Data d;
  d.Lists(DosLines(stations), DosLines(links));
  RunResult r = d.Build();
  EXPECT_EQ(r.status, 0);
  // Station dots when the next free slot reaches 100, 200 ...; link dots every 50 connections.
  EXPECT_EQ(r.out, BuildOutput(std::string(static_cast<size_t>((2 * k + 1) / 100), '.'),
                               std::string(static_cast<size_t>(k / 50), '.'), ".", 2 * k, 2 * k));
  std::string fst = d.Fst();
  std::string expected = FastFile(expectedStations, expectedLinks);
  // Has to hold before the offsets below are used; a dropped or an extra connection is reported
  // here.
  ASSERT_EQ(fst.size(), expected.size());
  // The link records start behind the 4 leading bytes and the 48 bytes of each station.
  size_t linksAt = 4 + 48 * expectedStations.size();
  EXPECT_EQ(fst.substr(0, linksAt), expected.substr(0, linksAt));
  // Two records belong to each line of the list, hence i / 2 in the message: the records 0 and 1
  // both point to links[4].
  for (size_t i = 0; i < expectedLinks.size(); ++i)
    EXPECT_EQ(fst.substr(linksAt + 24 * i, 24), LinkBytes(expectedLinks[i]))
        << "link record " << i + 1 << ": " << links[4 + i / 2];
}

TEST(HopbuildLinkListTest, FirstEntryCarriesTheLinksAndRepeatsAreStored) {
  Data d;
  // QQ0A stands in the list twice with different types, and QQ0B in small letters. Both entries of
  // QQ0A are stored, but links name the first one, slot 1.
  d.Lists(DosLines({FullLine("QQ0A", "DI"),
                    "QQ0A,2,O,2401,MB,FN,TN,144.850,1200,QQ1ZZ,JN48QM,Zweiter Zugang,",
                    FullLine("qq0b", "GW")}),
          DosLines({"QQ0A,QQ0B,OK,2401,9600", "QQ0B,QQ0B,TE,2402,1200", "qq0a,qq0b,ok,2401,9600"}));
  RunResult r = d.Build();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, BuildOutput("", "", ".", 3, 6));
  St second{"QQ0A     ", 2, 0, "2401", 1, 0, 0, "  144.850", 1200, "QQ1ZZ ", "JN48QM"};
  // The link back to QQ0A carries type 0, that of its first entry, and not the 1 of the second.
  // Repeated connections are not merged: ab and ba each appear twice.
  Ln ab{1, 3, 3, 0, "2401", 9600, 6}, ba{3, 1, 0, 0, "2401", 9600, 6};
  // A station linked to itself still gets a record for each direction; here the two are identical.
  Ln bb{3, 3, 3, 2, "2402", 1200, 52};
  EXPECT_EQ(d.Fst(), FastFile({FullRecord("QQ0A"), second, FullRecord("QQ0B", 3)},
                              {ab, ab, bb, bb, ba, ba}));
}

TEST(HopbuildLinkListTest, SortOrderAmongEqualKeys) {
  // Slots before the sort, From: 2 3 2 3 3 1 (L1 there and back, L2, L3). The selection takes
  // the first smallest record it meets and swaps, so the two records 2->3 come out as L2, L1.
  Data d;
  // Three different types, so the type in a link record shows which station it leads to.
  d.Lists(DosLines({FullLine("QQ0A", "DI"), FullLine("QQ0B", "MB"), FullLine("QQ0C", "GW")}),
          DosLines({"QQ0B,QQ0C,OK,2401,9600", "QQ0B,QQ0C,TE,2402,4800", "QQ0C,QQ0A,WI,2403,1200"}));
  RunResult r = d.Build();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, BuildOutput("", "", ".", 3, 6));
  Ln l1there{2, 3, 3, 0, "2401", 9600, 6}, l1back{3, 2, 1, 0, "2401", 9600, 6};
  Ln l2there{2, 3, 3, 2, "2402", 4800, 20}, l2back{3, 2, 1, 2, "2402", 4800, 20};
  Ln l3there{3, 1, 0, 4, "2403", 1200, 1}, l3back{1, 3, 3, 4, "2403", 1200, 1};
  // The steps: L3back is swapped with L1there, then L2there with L1back, then L1there from the
  // last slot with L1back. The order among equal keys depends on these swaps, so a stable sort
  // would put l1there before l2there and fail here.
  EXPECT_EQ(d.Fst(), FastFile({FullRecord("QQ0A", 0), FullRecord("QQ0B", 1), FullRecord("QQ0C", 3)},
                              {l3back, l2there, l1there, l2back, l3there, l1back}));
}

TEST(HopbuildLinkListTest, LargePartsArePartitioned) {
  // 40 stations in 20 pairs, the pairs from the last to the first, each pair 12 times: 480
  // records. Keys 1..40 split at 21, then at 11 and 31: four small parts, four dots.
  std::vector<std::string> stations, links;
  std::vector<St> expectedStations;
  for (int s = 1; s <= 40; ++s) {
    stations.push_back(FullLine("QQ" + Number(s, 2)));
    expectedStations.push_back(FullRecord("QQ" + Number(s, 2)));
  }
  // Starting with the highest pair puts the keys in nearly reversed order, so the partitioning has
  // to move records. The 240 connections also give four link dots, one for each 50.
  for (int pair = 20; pair >= 1; --pair)
    for (int n = 0; n < 12; ++n)
      links.push_back("QQ" + Number(2 * pair - 1, 2) + ",QQ" + Number(2 * pair, 2) +
                      ",OK,2401,9600");
  std::vector<Ln> expectedLinks;
  // The 12 records of a station are all alike, so the expected order follows from From alone and
  // does not depend on how the sort treats equal keys.
  for (int s = 1; s <= 40; ++s) {
    // Odd stations lead to the next one and even ones to the one before: 7 to 8, and 8 to 7.
    int partner = s % 2 == 1 ? s + 1 : s - 1;
    for (int n = 0; n < 12; ++n) expectedLinks.push_back(Ln{s, partner, 0, 0, "2401", 9600, 6});
  }
  Data d;
  d.Lists(DosLines(stations), DosLines(links));
  RunResult r = d.Build();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, BuildOutput("", "....", "....", 40, 480));
  EXPECT_EQ(d.Fst(), FastFile(expectedStations, expectedLinks));
}

TEST(HopbuildLinkListTest, PartsOfOneKeyEndTheirSort) {
  // These lists hold many records with few keys. Splitting by key cannot make such parts smaller,
  // so the sort needs another way to end than reaching a small number of records.
  struct Case {
    std::string line;
    int connections;
    // A link dot stands for 50 connections: five for 250, two for 110. A sort dot stands for a
    // part that is finished.
    std::string linkDots, sortDots;
    std::vector<Ln> records;  // each stands `connections` times in a row
  } cases[] = {
      // 500 records, 250 from each station: each half is one key and ends as a small part.
      {"QQ0A,QQ0B,OK,2401,9600",
       250,
       ".....",
       "..",
       {Ln{1, 2, 1, 0, "2401", 9600, 6}, Ln{2, 1, 0, 0, "2401", 9600, 6}}},
      // 220 records all from station 1, below the middle 2 of the keys 1..3: the right part
      // stays empty, the records are partitioned again with the keys 1..2 and then end.
      {"QQ0A,QQ0A,TE,2401,9600",
       110,
       "..",
       ".",
       {Ln{1, 1, 0, 2, "2401", 9600, 13}, Ln{1, 1, 0, 2, "2401", 9600, 13}}},
  };
  for (const Case& c : cases) {
    Data d;
    // QQ0C has no links; it is there to make the range of keys 1..3, wider than the keys in use.
    d.Lists(DosLines({FullLine("QQ0A", "DI"), FullLine("QQ0B", "MB"), FullLine("QQ0C", "GW")}),
            DosLines(std::vector<std::string>(static_cast<size_t>(c.connections), c.line)));
    RunResult r = d.Build();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, BuildOutput("", c.linkDots, c.sortDots, 3, 2 * c.connections)) << c.line;
    std::vector<Ln> links;
    for (const Ln& l : c.records)
      for (int n = 0; n < c.connections; ++n) links.push_back(l);
    EXPECT_EQ(
        d.Fst(),
        FastFile({FullRecord("QQ0A", 0), FullRecord("QQ0B", 1), FullRecord("QQ0C", 3)}, links))
        << c.line;
  }
}

TEST(HopbuildLinkListTest, CapOf4649Connections) {
  const std::string line = "QQ0A,QQ0B,OK,2401,9600";
  {
    Data d;
    // 4649 connections make 9298 records, the most a run accepts. 4649 / 50 gives the 92 link
    // dots, and the records of each of the two stations form one sort part.
    d.Lists(DosLines({FullLine("QQ0A", "DI"), FullLine("QQ0B", "MB")}),
            DosLines(std::vector<std::string>(4649, line)));
    RunResult r = d.Build();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              WithViewerWarning(BuildOutput("", std::string(92, '.'), "..", 2, 9298), 2, 9298));
    std::vector<Ln> links(4649, Ln{1, 2, 1, 0, "2401", 9600, 6});
    links.insert(links.end(), 4649, Ln{2, 1, 0, 0, "2401", 9600, 6});
    EXPECT_EQ(d.Fst(), FastFile({FullRecord("QQ0A", 0), FullRecord("QQ0B", 1)}, links));
  }
  {
    // The 4650th connection reaches slot 9301: the run ends with its low 8 bits, 85.
    Data d;
    // One line more than needed to pass the limit, to show that the run ends at the 4650th and
    // does not read on.
    d.Lists(DosLines({FullLine("QQ0A", "DI"), FullLine("QQ0B", "MB")}),
            DosLines(std::vector<std::string>(4651, line)));
    WriteFile(d.dir / "Hopwatch.FST", "older file");
    RunResult r = d.Build();
    EXPECT_EQ(r.status, 85);
    // The 93rd dot belongs to connection 4650 and comes before the message. Sorting and saving do
    // not start, which is why the older file is still whole.
    EXPECT_EQ(r.out, BuildStart() + kStageStations + kStageLinks + std::string(93, '.') +
                         "\n\r Zu viele Links!\n");
    EXPECT_EQ(d.Fst(), "older file");
  }
  {
    Data d;
    // Exactly one connection too many, and no fast-load file beforehand: the run must not leave
    // one behind either.
    d.Lists(DosLines({FullLine("QQ0A", "DI"), FullLine("QQ0B", "MB")}),
            DosLines(std::vector<std::string>(4650, line)));
    RunResult r = d.Build();
    EXPECT_EQ(r.status, 85);
    EXPECT_FALSE(FileExists(d.dir / "Hopwatch.FST"));
  }
}

// --- The data directory --------------------------------------------------------------------

const std::string kOneStation = DosLines({FullLine("QQ0A")});
// Has to stand below the constant it belongs to in meaning: both describe the same single station.
// The file is 4 + 48 = 52 bytes long.
const std::string kOneStationFst = FastFile({FullRecord("QQ0A")}, {});

TEST(HopbuildDataDirTest, DigidataWithAndWithoutFinalSlash) {
  for (const char* suffix : {"", "/"}) {
    // The lists are in data and the run starts in cwd, so the checks can tell which of the two
    // directories the file was written to.
    TempDir data, cwd;
    WriteFile(data / "Hopwatch.STN", kOneStation);
    WriteFile(data / "Hopwatch.LNK", "");
    RunResult r = RunBuilder(cwd.path(), data.path() + suffix);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, BuildOutput("", "", ".", 1, 0));
    EXPECT_EQ(ReadFile(data / "Hopwatch.FST"), kOneStationFst);
    EXPECT_FALSE(FileExists(cwd / "Hopwatch.FST"));
  }
}

TEST(HopbuildDataDirTest, SlashAloneIsTheCurrentDirectory) {
  TempDir cwd;
  WriteFile(cwd / "Hopwatch.STN", kOneStation);
  WriteFile(cwd / "Hopwatch.LNK", "");
  // The lists exist just in the current directory, so status 0 and the file there show that "/"
  // was not taken as the root directory.
  RunResult r = RunBuilder(cwd.path(), "/");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ReadFile(cwd / "Hopwatch.FST"), kOneStationFst);
}

TEST(HopbuildDataDirTest, SpdirAndTheProgramsOwnDirectory) {
  TempDir empty, second, cwd;
  WriteFile(second / "Hopwatch.STN", kOneStation);
  WriteFile(second / "Hopwatch.LNK", "");
  // DIGIDATA names a directory without lists, so the search goes on to SPDIR. The fast-load file
  // is written beside the lists that were found.
  RunResult r = RunBuilder(cwd.path(), empty.path(), {}, {{"SPDIR", second.path()}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ReadFile(second / "Hopwatch.FST"), kOneStationFst);

  // A copy of the program in a folder of its own, beside the lists.
  TempDir prog;
  WriteFile(prog / "hopbuild", ReadFile(Binary("hopbuild")));
  // WriteFile passes on the bytes of the program but not its permission to execute, so that is set
  // here.
  ASSERT_EQ(chmod((prog / "hopbuild").c_str(), 0755), 0);
  WriteFile(prog / "Hopwatch.STN", kOneStation);
  WriteFile(prog / "Hopwatch.LNK", "");
  // Started by its full path from a directory without lists and with an empty DIGIDATA directory,
  // so that the place of the program is what leads to the lists.
  RunResult own = test::Run(prog / "hopbuild", {}, cwd.path(), {{"DIGIDATA", empty.path()}});
  EXPECT_EQ(own.status, 0);
  EXPECT_EQ(ReadFile(prog / "Hopwatch.FST"), kOneStationFst);
  EXPECT_FALSE(FileExists(cwd / "Hopwatch.FST"));
}

TEST(HopbuildDataDirTest, NamesInOtherLetterCase) {
  TempDir data, cwd, second;
  WriteFile(data / "HOPWATCH.STN", kOneStation);
  WriteFile(data / "hopwatch.lnk", "");
  WriteFile(data / "HOPWATCH.FST", "old");
  RunResult r = RunBuilder(cwd.path(), data.path());
  EXPECT_EQ(r.status, 0);
  // The existing file is replaced under the name it already has. The check after this one needs a
  // file system that tells letter cases apart.
  EXPECT_EQ(ReadFile(data / "HOPWATCH.FST"), kOneStationFst);
  EXPECT_FALSE(FileExists(data / "Hopwatch.FST"));

  // A directory of the list's name is no list: the search goes on to SPDIR.
  TempDir dirs;
  ASSERT_EQ(mkdir((dirs / "Hopwatch.STN").c_str(), 0755), 0);
  WriteFile(second / "Hopwatch.STN", kOneStation);
  WriteFile(second / "Hopwatch.LNK", "");
  // DIGIDATA holds only a directory called Hopwatch.STN. Status 0 shows that the search looked for
  // a regular list and went on.
  r = RunBuilder(cwd.path(), dirs.path(), {}, {{"SPDIR", second.path()}});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(FileExists(second / "Hopwatch.FST"));
}

TEST(HopbuildDataDirTest, MissingListsEndTheRunBeforeTheBanner) {
  TempDir a, b, cwd;
  RunResult r = RunBuilder(cwd.path(), "");
  EXPECT_EQ(r.status, 1);
  // The message is the whole output: neither a banner nor a stage line comes before it.
  EXPECT_EQ(r.out, "Hopwatch.STN nicht gefunden! \n");

  // A link list alone does not help: the station list is what is missing first, so status and
  // message stay the same.
  WriteFile(cwd / "Hopwatch.LNK", "");
  r = RunBuilder(cwd.path(), a.path(), {}, {{"SPDIR", b.path()}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Hopwatch.STN nicht gefunden! \n");

  TempDir stationsOnly;
  WriteFile(stationsOnly / "Hopwatch.STN", kOneStation);
  // The station list is now in the current directory and the link list nowhere, which gives the
  // second message and status 2, still without a banner.
  r = RunBuilder(stationsOnly.path(), a.path(), {}, {{"SPDIR", b.path()}});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "Hopwatch.LNK nicht gefunden! \n");
  EXPECT_FALSE(FileExists(stationsOnly / "Hopwatch.FST"));
}

TEST(HopbuildDataDirTest, LinkListMissingBesideTheStationList) {
  TempDir data, cwd;
  WriteFile(data / "Hopwatch.STN", kOneStation);
  WriteFile(cwd / "Hopwatch.LNK", "");  // not looked at
  RunResult r = RunBuilder(cwd.path(), data.path());
  // The same status as in the test before, but by another way: with the station list in the
  // DIGIDATA directory the run gets as far as opening the link list and ends with a runtime error,
  // 2 being ENOENT.
  EXPECT_EQ(r.status, 2);
  const std::string start = BuildStart() + kStageStations + kStageLinks;
  // Must hold before the next line, since substr throws if the output is shorter than start.
  ASSERT_EQ(r.out.substr(0, start.size()), start);
  std::string report = r.out.substr(start.size());
  // rfind with position 0 can match only at the very beginning, so this tests what the report
  // starts with.
  EXPECT_EQ(report.rfind("Runtime error 2", 0), 0u) << report;
  EXPECT_NE(report.find(data / "Hopwatch.LNK"), std::string::npos) << report;
  // The first line feed is also the last character, so the report is exactly one line.
  EXPECT_EQ(report.find('\n'), report.size() - 1) << report;
  EXPECT_FALSE(FileExists(data / "Hopwatch.FST"));
}

TEST(HopbuildDataDirTest, FastFileThatCannotBeWritten) {
  Data d;
  d.Lists(kOneStation, "");
  // A directory in the place of the file: it cannot be opened for writing, nor can a rename put a
  // file over it.
  ASSERT_EQ(mkdir((d.dir / "Hopwatch.FST").c_str(), 0755), 0);
  RunResult r = d.Build();
  EXPECT_EQ(r.status, 21);  // EISDIR
  // All stages up to the saving are expected, as the error comes only when the file is written.
  const std::string start = BuildStart() + kStageStations + kStageLinks +
                            "\n\rLinktabelle sortieren\r\n.\n\rDatentabelle speichern \r\n";
  ASSERT_EQ(r.out.substr(0, start.size()), start);
  EXPECT_EQ(r.out.substr(start.size()).rfind("Runtime error 21", 0), 0u) << r.out;
}

}  // namespace
}  // namespace hop::test

namespace hop::test {
namespace {

TEST(HopbuildSampleNetworkTest, BuildsWithoutWarningsAndEveryStationHasLinks) {
  TempDir data;
  // The lists are copied because the run writes its result beside them; the examples in the source
  // tree stay as they are.
  for (const char* name : {"Hopwatch.STN", "Hopwatch.LNK"})
    WriteFile(data / name, ReadFile(SourcePath(std::string("examples/network/") + name)));
  RunResult r = RunBuilder(data.path(), data.path());
  EXPECT_EQ(r.status, 0);
  // 67 entries of 60 stations, 95 connections: one link dot, one small sort part.
  EXPECT_EQ(r.out, BuildOutput("", ".", ".", 67, 190));
  std::string fst = ReadFile(data / "Hopwatch.FST");
  // 4 + 3216 + 4560 = 7780 bytes. The loop reads at fixed offsets and needs this size.
  ASSERT_EQ(fst.size(), 4u + 67 * 48 + 190 * 24);
  std::set<int> froms;
  for (size_t i = 0; i < 190; ++i) {
    size_t at = 4 + 67 * 48 + 24 * i;
    // From is stored low byte first in two bytes. The casts matter where char is signed: a byte
    // from 0x80 up would otherwise become negative and spoil the sum.
    froms.insert(static_cast<unsigned char>(fst[at]) | static_cast<unsigned char>(fst[at + 1])
                                                           << 8);
  }
  EXPECT_EQ(froms.size(), 60u);  // the first entry of each call carries its links
}

}  // namespace
}  // namespace hop::test

namespace hop::test {
namespace {

TEST(HopbuildConsoleTest, OutputFollowsTheLocalesCharacterSet) {
  // The literal is broken after \x9C because the b that follows is a hex digit and would be taken
  // into the escape.
  const std::string utf8Banner = "\nHOPBUILD V" HOP_VERSION
                                 " - \xC3\x9C"
                                 "bersetzt Stations- und Linkliste f\xC3\xBC"
                                 "r HOPWATCH\n";
  // std::nullopt removes a variable. LC_ALL has to go first, as it overrides the others; in the
  // last case LC_CTYPE in turn overrides LANG, so the bytes of code page 437 are expected despite
  // the UTF-8 in LANG. The C and POSIX locales give UTF-8.
  struct Case {
    Env env;
    std::string banner;
  } cases[] = {
      {{{"LC_ALL", "C.UTF-8"}}, utf8Banner},
      {{{"LC_ALL", "C"}}, utf8Banner},
      {{{"LC_ALL", "POSIX"}}, utf8Banner},
      {{{"LC_ALL", std::nullopt}}, utf8Banner},
      {{{"LC_ALL", std::nullopt}, {"LANG", "de_DE.CP437"}}, "\n" + BuilderBanner() + "\n"},
      {{{"LC_ALL", std::nullopt}, {"LC_CTYPE", "de_DE.IBM437"}, {"LANG", "de_DE.UTF-8"}},
       "\n" + BuilderBanner() + "\n"},
  };
  for (const Case& c : cases) {
    TempDir d;
    WriteFile(d / "Hopwatch.STN", "");
    WriteFile(d / "Hopwatch.LNK", "");
    // Two arguments end the run after the banner and the usage, so no list has to be processed to
    // see the character set.
    RunResult r = test::Run(Binary("hopbuild"), {"a", "b"}, d.path(), c.env);
    EXPECT_EQ(r.status, 0);
    // Cuts just before the line feed that starts the usage; the one that ends the banner stays and
    // is part of each expected text.
    EXPECT_EQ(r.out.substr(0, r.out.find("\nAufruf:")), c.banner);
  }
}

}  // namespace
}  // namespace hop::test

namespace hop::test {
namespace {

TEST(HopbuildWriteFailureTest, FailedWriteLeavesTheOldFastFileAndNoTemporaryFile) {
  // A file size limit of 100 blocks makes the write of a fast-load file of 3000 stations fail.
  Data d;
  std::vector<std::string> lines;
  // 3000 stations make 4 + 3000 * 48 = 144004 bytes. 100 blocks are 51200 bytes at 512 each or
  // 102400 at 1024, so the limit is passed with either size.
  for (int i = 1; i <= 3000; ++i) lines.push_back(FullLine("QQ" + Number(i, 4)));
  d.Lists(DosLines(lines), "");
  WriteFile(d.dir / "Hopwatch.FST", "older file");
  // The limit is set in a shell so that it does not bind the test program. exec puts hopbuild in
  // the place of the shell, so the status is its own.
  RunResult r = test::Run("/bin/sh", {"-c", "ulimit -f 100 && exec " + Binary("hopbuild")},
                          d.dir.path(), {{"DIGIDATA", d.dir.path()}});
  // Passing the limit also raises SIGXFSZ, which by default ends the process. A normal exit with
  // 27 shows that the failure came back as an error of the write.
  EXPECT_EQ(r.status, 27);  // EFBIG
  std::string out = MaskMemory(r.out);
  const std::string start = BuildStart() + kStageStations + std::string(30, '.') + kStageLinks +
                            "\n\rLinktabelle sortieren\r\n.\n\rDatentabelle speichern \r\n.";
  ASSERT_EQ(out.substr(0, start.size()), start);
  EXPECT_EQ(out.substr(start.size()).rfind("Runtime error 27", 0), 0u) << out;
  EXPECT_EQ(d.Fst(), "older file");
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(d.dir.path()))
    names.push_back(e.path().filename().string());
  // A directory is read in no fixed order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  // The three names from before the run and nothing else: a partly written temporary file would
  // show up here.
  EXPECT_EQ(names, (std::vector<std::string>{"Hopwatch.FST", "Hopwatch.LNK", "Hopwatch.STN"}));
}

// Output into a pipe nobody reads is a failed write (EPIPE) reported in the exit status, not
// death by the signal; the console output is buffered, so the build itself still ends whole.
TEST(HopbuildWriteFailureTest, ClosedOutputIsAFailedWriteNotASignal) {
  Data d;
  d.Lists(DosLines({FullLine("QQ0AA"), FullLine("QQ0BB")}), DosLines({"QQ0AA,QQ0BB,OK,2401,9600"}));
  WriteFile(d.dir / "Hopwatch.FST", "older file");
  int status =
      RunIntoClosedOutput(Binary("hopbuild"), {}, d.dir.path(), {{"DIGIDATA", d.dir.path()}});
  // The value is the raw one from wait. WEXITSTATUS means something only after a normal exit, so
  // the test stops here if a signal ended the run.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), EPIPE);
  // 4 + 2 * 48 + 2 * 24 bytes: the new file has replaced the older one although the status reports
  // a failure.
  EXPECT_EQ(d.Fst().size(), 148u);
}

}  // namespace
}  // namespace hop::test
