// End-to-end tests of `hopbuild UPDATEFILE`: the update lines' effects on both lists, the kinds of
// lines, the messages and dots of the run. Expected lists and output are written out by hand.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "update_fixture.h"

namespace hop::test {
namespace {

// Written in lower case on purpose, since the expected line below has call, status, codes and
// locator in capitals while "Ehausen" and "Cluster" keep their spelling. It has no line end, so a
// case must append one before another line can follow.
const std::string kAddEE = "AS:qq0ee,0,ok,9312,dx,dc,st,50.600,1200,qq1ee,jo44ee,Ehausen,Cluster";
// Stored form of an added station: the call is padded to 9 characters, the frequency right-aligned
// in 9, the baud rate in 6 and the second call padded to 6. Place and remark each end in one
// blank, which an added entry gets and a changed one does not ("Neustadt,Knoten" in the cases
// below). These blanks must stay, because the lists are compared byte for byte.
const std::string kStnEEAdded =
    "QQ0EE    ,0,OK,9312,DX,DC,ST,   50.600,  1200,QQ1EE ,JO44EE,Ehausen ,Cluster ";

// One row of the tables below: the text of an update file and what a run over the base lists must
// leave behind. The base lists hold five station entries and four connections.
struct UpdateCase {
  // Also becomes the last part of the test's name through the lambda that ends each suite, so it
  // may hold just letters, digits and underscores, and must not occur twice in one suite.
  const char* name;
  std::string update;
  std::string stations;  // expected station list
  std::string links;     // expected link list
  // The figure the run prints, not the number of lines in the list: a removed entry is still
  // counted. After DS:QQ0DD three stations are left, yet 5 is expected.
  int stationCount;
  // Counts records, two for each connection, so the four base connections give 8 and an added one
  // gives 10. A connection taken out by a DL line is still counted: removing one and adding it
  // again gives 10 with four lines in the list. The links of a removed station are not counted, so
  // DS:QQ0DD leaves 4.
  int linkCount;
};

// GoogleTest finds this overload through the namespace of UpdateCase and uses it to show the
// parameter, so it must stay beside the type. Without it a failing case would be printed as a dump
// of raw bytes.
void PrintTo(const UpdateCase& c, std::ostream* os) { *os << c.name; }

// Holds no state, because each case sets up its own directory in the test body and so cannot see
// the lists another case has changed.
class UpdateLines : public ::testing::TestWithParam<UpdateCase> {};

TEST_P(UpdateLines, RewriteBothListsAsExpected) {
  const UpdateCase& c = GetParam();
  UpdateDir d(BaseStations(), BaseLinks());
  RunResult r = d.Update(c.update);
  EXPECT_EQ(r.status, 0);
  // The amount of free memory differs from run to run, so it is masked as "#" before the output is
  // compared as a whole.
  EXPECT_EQ(MaskMemory(r.out), UpdateOutput(c.stationCount, c.linkCount));
  EXPECT_EQ(d.Stations(), c.stations);
  EXPECT_EQ(d.Links(), c.links);
  // An update run rewrites the two lists but does not build the fast-load file.
  EXPECT_FALSE(FileExists(d.dir / "Hopwatch.FST"));
}

// Both base lists end with a line end, so an addition behind the last station is expected simply
// as base list + line + "\r\n".
const std::string kBaseStn = BaseStations();
const std::string kBaseLnk = BaseLinks();

// AS and MS act alike: an existing entry is changed, an unknown one added. The second field picks
// the entry by its place, not its stored number: 0 reaches the single QQ0CC entry stored as 7, -1
// the first of QQ0DD's two, and 1 lies beyond them and adds. Left empty it adds as well, with
// number 0. Empty fields of a change keep the old value, except software and hardware, which
// become blank. Frequency 1296.123456 is cut, not rounded, to the nine characters 1296.1234; baud
// rate -$10 is hexadecimal and gives -16; the five-character locator jo41b gives blanks.
INSTANTIATE_TEST_SUITE_P(
    StationLines, UpdateLines,
    ::testing::Values(
        UpdateCase{"ChangeOfUnknownCallAdds",
                   "MS:qq0ee,0,ok,9312,dx,dc,st,50.600,1200,qq1ee,jo44ee,Ehausen,Cluster\r\n",
                   kBaseStn + kStnEEAdded + "\r\n", kBaseLnk, 6, 8},
        UpdateCase{"FieldTwoZeroChangesOnlyEntryKeepingEntryNo",
                   "AS:QQ0CC,0,OK,9312,,TN,TN,,,,,Neustadt,\r\n",
                   DosLines({kStnAA, kStnBB,
                             "QQ0CC    ,7,OK,9312,LN,TN,TN,  144.800,  1200,QQ1CC ,JO42CC,"
                             "Neustadt,Knoten",
                             kStnDD1, kStnDD2}),
                   kBaseLnk, 5, 8},
        UpdateCase{"FieldTwoOneAddsEntryBehindTheFirst",
                   "AS:QQ0CC,1,DF,9312,LN,TN,TN,145.000,1200,QQ3CC,JO42CC,Cstadt,Zweiter\r\n",
                   DosLines({kStnAA, kStnBB, kStnCC,
                             "QQ0CC    ,1,DF,9312,LN,TN,TN,  145.000,  1200,QQ3CC ,JO42CC,"
                             "Cstadt ,Zweiter ",
                             kStnDD1, kStnDD2}),
                   kBaseLnk, 6, 8},
        UpdateCase{"FieldTwoEmptyAddsEntryNoZero",
                   "AS:QQ0CC,,DF,9312,LN,TN,TN,145.000,1200,QQ3CC,JO42CC,Cstadt,Zweiter\r\n",
                   DosLines({kStnAA, kStnBB, kStnCC,
                             "QQ0CC    ,0,DF,9312,LN,TN,TN,  145.000,  1200,QQ3CC ,JO42CC,"
                             "Cstadt ,Zweiter ",
                             kStnDD1, kStnDD2}),
                   kBaseLnk, 6, 8},
        UpdateCase{"AllEmptyChangeSetsOnlySoftwareAndHardware", "MS:QQ0AA,0,,,,,,,,,,,\r\n",
                   DosLines({"QQ0AA    ,0,OK,9301,DI,  ,  ,  438.200,  1200,QQ1AA ,JO40AA,Aheim,"
                             "Digi am Berg",
                             kStnBB, kStnCC, kStnDD1, kStnDD2}),
                   kBaseLnk, 5, 8},
        UpdateCase{"MinusOneSelectsTheEntryBeforeTheLastAndWKeepsStatus",
                   "MS:QQ0DD,-1,W,,,FN,TN,,,,,,\r\n",
                   DosLines({kStnAA, kStnBB, kStnCC,
                             "QQ0DD    ,1,OK,9304,GW,FN,TN,  430.000, 19200,QQ1DD ,JO43DD,"
                             "Dweiler,Gateway",
                             kStnDD2}),
                   kBaseLnk, 5, 8},
        UpdateCase{"EntryBeyondTheCallsEntriesIsAdded",
                   "MS:QQ0DD,1,OK,9312,GW,IP,UX,431.000,1200,QQ3DD,JO43DD,Dweiler,Dritter\r\n",
                   DosLines({kStnAA, kStnBB, kStnCC, kStnDD1, kStnDD2,
                             "QQ0DD    ,1,OK,9312,GW,IP,UX,  431.000,  1200,QQ3DD ,JO43DD,"
                             "Dweiler ,Dritter "}),
                   kBaseLnk, 6, 8},
        UpdateCase{
            "ChangeOfEveryFieldAndTypeDFollowedByOtherLetter",
            "MS:QQ0BB,0,is,9401,dq,sn,st,1296.123456,-$10,qq9bb,jo41b,Neu-Bdorf,Neue Box\r\n",
            DosLines({kStnAA,
                      "QQ0BB    ,0,IS,9401,  ,SN,ST,1296.1234,   -16,QQ9BB ,      ,"
                      "Neu-Bdorf,Neue Box",
                      kStnCC, kStnDD1, kStnDD2}),
            kBaseLnk, 5, 8},
        UpdateCase{"AdditionKeepsSixOfASevenCharacterLocatorAndWGivesNoStatus",
                   "AS:QQ0EE,0,W,9312,DX,DC,ST,50.600,1200,QQ1EE,JO44EEX,Ehausen,Cluster\r\n",
                   kBaseStn +
                       "QQ0EE    ,0,  ,9312,DX,DC,ST,   50.600,  1200,QQ1EE ,JO44EE,Ehausen ,"
                       "Cluster \r\n",
                   kBaseLnk, 6, 8},
        UpdateCase{"EntryWithFewerThanTwoCommasAddsNothing", "AS:QQ0EE,0\r\n", kBaseStn, kBaseLnk,
                   5, 8},
        UpdateCase{"RemovalTakesAllEntriesAndTheLinks", "DS:QQ0DD\r\n",
                   DosLines({kStnAA, kStnBB, kStnCC}), DosLines({kLnkAB, kLnkAC}), 5, 4},
        UpdateCase{"RemovalWithCommaAndDigitTakesAllEntries", "DS: qq0dd,2\r\n",
                   DosLines({kStnAA, kStnBB, kStnCC}), DosLines({kLnkAB, kLnkAC}), 5, 4},
        UpdateCase{"RemovalWithMoreAfterTheCharacterNamesAnotherCall", "DS:QQ0DD,2X\r\n", kBaseStn,
                   kBaseLnk, 5, 8}),
    [](const auto& info) { return std::string(info.param.name); });

// The list names the lower call first, whatever order the update line uses. With four fields the
// last is read as the baud rate, so 9309 lands there and the date stays 9301. Blanks matter
// differently by path: one before the second call stops an addition but not a change, and one
// behind the baud rate turns 9600 into 1200 in an addition, while blanks in front of it do no
// harm. Station lines are applied before link lines, so a link may name a station that is added
// further down in the file.
INSTANTIATE_TEST_SUITE_P(
    LinkLines, UpdateLines,
    ::testing::Values(
        UpdateCase{"AddForExistingConnectionChangesIt", "AL:QQ0AA,QQ0BB,TE,9312,19200\r\n",
                   kBaseStn,
                   DosLines({"QQ0AA    ,QQ0BB    ,TE,9312, 19200", kLnkAC, kLnkBD, kLnkCD}), 5, 8},
        UpdateCase{"ChangeNamingTheCallsInReverseOrder", "ML:QQ0BB,QQ0AA,DF,9312,4800\r\n",
                   kBaseStn,
                   DosLines({"QQ0AA    ,QQ0BB    ,DF,9312,  4800", kLnkAC, kLnkBD, kLnkCD}), 5, 8},
        UpdateCase{"BaudRate999999MakesAWireLink", "ML:QQ0AA,QQ0CC,PL,9312,999999\r\n", kBaseStn,
                   DosLines({kLnkAB, "QQ0AA    ,QQ0CC    ,WI,9312,  9600", kLnkBD, kLnkCD}), 5, 8},
        UpdateCase{"FourFieldChangeTakesTheDateAsBaudRate", "ML:QQ0AA,QQ0BB,TE,9309\r\n", kBaseStn,
                   DosLines({"QQ0AA    ,QQ0BB    ,TE,9301,  9309", kLnkAC, kLnkBD, kLnkCD}), 5, 8},
        UpdateCase{"ChangeWithEmptyFieldsChangesNothingShown", "ML:QQ0CC,QQ0DD,,,\r\n", kBaseStn,
                   kBaseLnk, 5, 8},
        UpdateCase{"ChangeOfNewConnectionAddsIt", "ML:QQ0BB,QQ0CC,OK,9312,9600\r\n", kBaseStn,
                   DosLines({kLnkAB, kLnkAC, kLnkBD, "QQ0BB    ,QQ0CC    ,OK,9312,  9600", kLnkCD}),
                   5, 10},
        UpdateCase{"AdditionWithBlankBeforeCallBAddsNothing", "AL:QQ0AA, QQ0DD,OK,9312,9600\r\n",
                   kBaseStn, kBaseLnk, 5, 8},
        UpdateCase{"ChangeWithBlankBeforeCallBWorks", "AL:QQ0AA, QQ0BB,TE,9312,4800\r\n", kBaseStn,
                   DosLines({"QQ0AA    ,QQ0BB    ,TE,9312,  4800", kLnkAC, kLnkBD, kLnkCD}), 5, 8},
        UpdateCase{"AdditionWithBlankBehindBaudRateGets1200", "AL:QQ0AA,QQ0DD,OK,9312,9600 \r\n",
                   kBaseStn,
                   DosLines({kLnkAB, kLnkAC, "QQ0AA    ,QQ0DD    ,OK,9312,  1200", kLnkBD, kLnkCD}),
                   5, 10},
        UpdateCase{"AdditionReadsBaudRateAfterBlanks", "AL:QQ0AA,QQ0DD,ok,9312,  9600\r\n",
                   kBaseStn,
                   DosLines({kLnkAB, kLnkAC, "QQ0AA    ,QQ0DD    ,OK,9312,  9600", kLnkBD, kLnkCD}),
                   5, 10},
        UpdateCase{"RemovalWithThirdFieldRemovesNothing", "DL:QQ0AA,QQ0BB,OK\r\n", kBaseStn,
                   kBaseLnk, 5, 8},
        UpdateCase{"RemovalInEitherOrder", "DL:QQ0BB,qq0aa\r\n", kBaseStn,
                   DosLines({kLnkAC, kLnkBD, kLnkCD}), 5, 8},
        UpdateCase{"RemoveThenAddLeavesOneConnection",
                   "DL:QQ0AA,QQ0BB\r\nAL:QQ0AA,QQ0BB,TE,9312,4800\r\n", kBaseStn,
                   DosLines({kLnkAC, "QQ0AA    ,QQ0BB    ,TE,9312,  4800", kLnkBD, kLnkCD}), 5, 10},
        UpdateCase{"LinkToStationAddedLaterInTheFile",
                   "AL:QQ0EE,QQ0AA,OK,9312,1200\r\n" + kAddEE + "\r\n",
                   kBaseStn + kStnEEAdded + "\r\n",
                   DosLines({kLnkAB, kLnkAC, "QQ0AA    ,QQ0EE    ,OK,9312,  1200", kLnkBD, kLnkCD}),
                   6, 10},
        UpdateCase{"UnknownCallChangesNothing", "AL:QQ0AA,QQ0ZZ,OK,9312,1200\r\nDL:QQ0ZZ,QQ0AA\r\n",
                   kBaseStn, kBaseLnk, 5, 8}),
    [](const auto& info) { return std::string(info.param.name); });

// Has no line end, so the cases below can use it as an unfinished last line, before "\r\n", or
// before a bare "\n" and Ctrl-Z.
const std::string kAddHH = "MS:QQ0HH,0,OK,9312,DI,FN,RM,438.300,1200,QQ1HH,JO45HH,Hausen,Info";
const std::string kStnHHAdded =
    "QQ0HH    ,0,OK,9312,DI,FN,RM,  438.300,  1200,QQ1HH ,JO45HH,Hausen ,Info ";

// In the first case eight lines must be passed over and just the last applied; the places Eins to
// Sechs would show in the station list which AS line got through. Blanks in front of a valid line
// are allowed. The literal is split after \x1a because D is a hexadecimal digit and would
// otherwise be read as part of the escape. With QQ0CC-QQ0DD removed, QQ0AA-QQ0CC is expected
// before QQ0AA-QQ0BB: the sort may swap links that share their first call, and this order is
// pinned here.
INSTANTIATE_TEST_SUITE_P(
    KindsOfLines, UpdateLines,
    ::testing::Values(
        UpdateCase{"OnlyUpperCaseLinesWithTheColonThirdAreApplied",
                   "as:QQ0EE,0,OK,9312,DX,DC,ST,50.600,1200,QQ1EE,JO44EE,Eins,Klein\r\n"
                   "A S:QQ0EE,0,OK,9312,DX,DC,ST,50.600,1200,QQ1EE,JO44EE,Zwei,Blank\r\n"
                   "ASX:QQ0EE,0,OK,9312,DX,DC,ST,50.600,1200,QQ1EE,JO44EE,Drei,Lang\r\n"
                   "XS:QQ0EE,0,OK,9312,DX,DC,ST,50.600,1200,QQ1EE,JO44EE,Vier,Fremd\r\n"
                   " #AS:QQ0EE,0,OK,9312,DX,DC,ST,50.600,1200,QQ1EE,JO44EE,Fuenf,Kein Kommentar\r\n"
                   "#AS:QQ0EE,0,OK,9312,DX,DC,ST,50.600,1200,QQ1EE,JO44EE,Sechs,Kommentar\r\n"
                   ";ML:QQ0AA,QQ0BB,DF,9312,300\r\n"
                   "Dl:QQ0AA,QQ0BB\r\n"
                   "   " +
                       kAddHH,  // blanks in front, no line end after the last line
                   kBaseStn + kStnHHAdded + "\r\n", kBaseLnk, 6, 8},
        UpdateCase{"UpdateLinesBeforeEmptyAndCommentLinesAtTheEnd",
                   kAddHH + "\r\nDL:QQ0CC,QQ0DD\r\n\r\n# Ende\r\n", kBaseStn + kStnHHAdded + "\r\n",
                   DosLines({kLnkAC, kLnkAB, kLnkBD}), 6, 8},  // order of the selection sort
        UpdateCase{"CtrlZEndsTheFile",
                   kAddHH + "\n\x1a"
                            "DS:QQ0AA\r\n",
                   kBaseStn + kStnHHAdded + "\r\n", kBaseLnk, 6, 8},
        UpdateCase{"EmptyFileRewritesTheListsUnchanged", "", kBaseStn, kBaseLnk, 5, 8}),
    [](const auto& info) { return std::string(info.param.name); });

// The input mixes all three line ends ("\r\n", "\n" and a lone "\r"), lower case, blanks around
// fields and one-letter codes, and must still give exactly the base station list. $2580 is
// hexadecimal for the baud rate 9600. Comment lines and the line without a comma are dropped.
TEST(UpdateRun, ListsAreWrittenInCanonicalFormWithoutComments) {
  UpdateDir d(
      "; Stationsliste\r\n"
      "qq0aa,0,o,9301,di,fn,rm,438.200,1200,qq1aa,jo40aa,Aheim,Digi am Berg\r\n"
      "# Kommentar, mit Komma\r\n"
      "Text ohne Komma\n"
      " QQ0BB , 0 , T , 9302 , M , DB , P , , $2580 , QQ1BB , JO41BB ,Bdorf,Box\n"
      "QQ0CC,7,D,9303,L,TN,T,144.800,1200,QQ1CC,JO42CC,Cstadt,Knoten\r"
      "QQ0DD,1,O,9304,G,I,U,430.000,19200,QQ1DD,JO43DD,Dweiler,Gateway\r\n"
      "QQ0DD,2,O,9304,G,I,U,439.000,9600,QQ2DD,JO43DD,Dweiler,Zweiter Einstieg\r\n",
      "# Links\r\n"
      "qq0bb,qq0aa,o,9301,9600\r\n"
      "QQ0AA, QQ0CC, T, 9302\r\n"  // four fields: 9302 is the baud rate, the date stays blank
      "QQ0BB,QQ0DD,W,9303,9600\r\n"
      "QQ0CC,QQ0CC,O,9305,1200\r\n"  // a self-link disappears
      "QQ0CC,QQ0DD,P,9304,19200\r\n"
      "QQ0CC,QQ0XX,O,9305,1200\r\n");
  // The update holds just a comment, so each difference between input and result comes from
  // reading and writing the lists.
  RunResult r = d.Update("# nichts\r\n");
  EXPECT_EQ(r.status, 0);
  // Four connections are written, which makes 8 records. The self-link of QQ0CC adds two more to
  // the count although it is not written, while the link to the unknown QQ0XX is not counted.
  EXPECT_EQ(MaskMemory(r.out), UpdateOutput(5, 10));
  EXPECT_EQ(d.Stations(), BaseStations());
  EXPECT_EQ(d.Links(), DosLines({"QQ0AA    ,QQ0BB    ,OK,9301,  9600",
                                 "QQ0AA    ,QQ0CC    ,TE,    ,  9302", kLnkBD, kLnkCD}));
}

// QQ0BB is warned about although it follows QQ0AA correctly: a station is measured against the
// highest call so far, here QQ0CC, and not against the line before it. QQ0DD lies above that and
// gives no warning.
TEST(UpdateRun, StationsOutOfOrderAreWarnedAboutAndWrittenSorted) {
  UpdateDir d(DosLines({kStnCC, kStnAA, kStnBB, kStnDD1, kStnDD2}), BaseLinks());
  RunResult r = d.Update("");
  EXPECT_EQ(r.status, 0);
  std::string expected = UpdateOutput(5, 8);
  std::string warning =
      "\n\rWarnung: Station QQ0AA    \n         nicht in alphabetischer Reihenfolge !!!\n"
      "\n\rWarnung: Station QQ0BB    \n         nicht in alphabetischer Reihenfolge !!!\n";
  // The warnings arise while the station list is loaded, so they stand before the heading of the
  // update stage. Were that heading not found, insert would throw and the test would fail.
  expected.insert(expected.find(Stage("Digi-Update bearbeiten ")), warning);
  EXPECT_EQ(MaskMemory(r.out), expected);
  EXPECT_EQ(d.Stations(), BaseStations());
  EXPECT_EQ(d.Links(), BaseLinks());
}

// Baud rates are right-aligned in 6 characters; a wider number is written in full, without a
// blank in front, in both lists. The entry number has no width of its own.
TEST(UpdateRun, NumbersWiderThanTheirColumnsAreWrittenInFull) {
  // The limits of the six-character column: -99999 and 123456 fill it exactly, 1000000 goes beyond
  // it and -1 is padded to "    -1". The fraction of 1000000.5 is dropped, and an empty frequency
  // is written as nine blanks.
  UpdateDir d(DosLines({"QQ0AA,255,O,9301,DI,FN,RM,438.200,1000000,QQ1AA,JO40AA,Aheim,Digi",
                        "QQ0BB,0,T,9302,MB,DB,PC,,123456,QQ1BB,JO41BB,Bdorf,Box",
                        "QQ0CC,0,T,9302,MB,DB,PC,,-99999,QQ1CC,JO42CC,Cdorf,Box"}),
              DosLines({"QQ0BB,QQ0AA,OK,9301,1000000.5", "QQ0AA,QQ0CC,TE,9302,123456",
                        "QQ0BB,QQ0CC,IS,9303,-1"}));
  RunResult r = d.Update("");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(MaskMemory(r.out), UpdateOutput(3, 6));
  EXPECT_EQ(d.Stations(),
            DosLines({"QQ0AA    ,255,OK,9301,DI,FN,RM,  438.200,1000000,QQ1AA ,JO40AA,Aheim,Digi",
                      "QQ0BB    ,0,TE,9302,MB,DB,PC,         ,123456,QQ1BB ,JO41BB,Bdorf,Box",
                      "QQ0CC    ,0,TE,9302,MB,DB,PC,         ,-99999,QQ1CC ,JO42CC,Cdorf,Box"}));
  EXPECT_EQ(d.Links(),
            DosLines({"QQ0AA    ,QQ0BB    ,OK,9301,1000000", "QQ0AA    ,QQ0CC    ,TE,9302,123456",
                      "QQ0BB    ,QQ0CC    ,IS,9303,    -1"}));
}

// A missing or unopenable update file changes nothing and prints no statistics. The run has
// done nothing it was asked for, so it ends with the error number of the failed open (ENOENT 2,
// EISDIR 21), not with the status of success.
TEST(UpdateRun, UpdateFileThatCannotBeOpened) {
  for (bool directory : {false, true}) {
    SCOPED_TRACE(directory ? "directory" : "missing");
    UpdateDir d(BaseStations(), BaseLinks());
    // A fixed time in the past makes a rewrite visible even if it puts back the same bytes, which
    // comparing the contents alone would miss.
    SetMtime(d.dir / "Hopwatch.STN", 1000000000);
    if (directory) {
      ASSERT_EQ(::mkdir((d.dir / "neu.upd").c_str(), 0755), 0);
    }
    // Started directly, because d.Update takes the text of an update and here the name must lead
    // to no readable file. With no value for DIGIDATA the lists are looked for in the directory
    // the run starts in.
    RunResult r =
        test::Run(Binary("hopbuild"), {"neu.upd"}, d.dir.path(), {{"DIGIDATA", std::nullopt}});
    EXPECT_EQ(r.status, directory ? 21 : 2);
    EXPECT_EQ(MaskMemory(r.out), BuilderHead() +
                                     "\n Update-File neu.upd kann nicht bearbeitet werden.\n"
                                     " Programm vorzeitig beendet.\n\n");
    EXPECT_EQ(d.Stations(), BaseStations());
    EXPECT_EQ(d.Links(), BaseLinks());
    struct stat st;
    ASSERT_EQ(::stat((d.dir / "Hopwatch.STN").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
  }
}

// The update file is taken as typed, relative to the current directory, not the data directory.
TEST(UpdateRun, UpdateFileNameIsRelativeToTheCurrentDirectory) {
  UpdateDir d(BaseStations(), BaseLinks());
  TempDir work;
  WriteFile(work / "u.upd", "DS:QQ0DD\r\n");
  // Same name but another station: if the copy in the data directory were read, QQ0AA would be
  // gone instead of QQ0DD.
  WriteFile(d.dir / "u.upd", "DS:QQ0AA\r\n");
  RunResult r = test::Run(Binary("hopbuild"), {"u.upd"}, work.path(), {{"DIGIDATA", d.dir.path()}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(d.Stations(), DosLines({kStnAA, kStnBB, kStnCC}));
  EXPECT_EQ(d.Links(), DosLines({kLnkAB, kLnkAC}));
}

// The line counter runs on from the station pass into the link pass.
TEST(UpdateRun, DotsOfTheLineCounterAcrossBothPasses) {
  UpdateDir d(BaseStations(), BaseLinks());
  std::string update;
  // With the two lines added below the file has 250 lines, and each of the two passes reads them
  // all, 500 in total.
  for (int i = 1; i <= 248; ++i) update += "; Zeile\r\n";
  update += "DS:QQ0DD\r\nDL:QQ0AA,QQ0BB\r\n";
  RunResult r = d.Update(update);
  EXPECT_EQ(r.status, 0);
  UpdateDots dots;
  // One dot per hundred lines: the station pass reaches 100 and 200, and the link pass, counting
  // on from 250, reaches 300, 400 and 500. A counter restarted for the second pass would give two
  // dots there. The fifth dot falls on the very last line, so a file one line shorter would lose
  // it.
  dots.stationPass = "..";
  dots.linkPass = "...";
  EXPECT_EQ(MaskMemory(r.out), UpdateOutput(5, 4, dots));
  EXPECT_EQ(d.Stations(), DosLines({kStnAA, kStnBB, kStnCC}));
  EXPECT_EQ(d.Links(), DosLines({kLnkAC}));
}

// The lists are written back under the names found in the data directory.
TEST(UpdateRun, ListsFoundUnderOtherLetterCaseAreWrittenBackUnderTheirNames) {
  TempDir dir;
  WriteFile(dir / "HOPWATCH.STN", BaseStations());
  WriteFile(dir / "hopwatch.lnk", BaseLinks());
  WriteFile(dir / "u.upd", "DS:QQ0DD\r\n");
  RunResult r = test::Run(Binary("hopbuild"), {"u.upd"}, dir.path(), {{"DIGIDATA", std::nullopt}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ReadFile(dir / "HOPWATCH.STN"), DosLines({kStnAA, kStnBB, kStnCC}));
  EXPECT_EQ(ReadFile(dir / "hopwatch.lnk"), DosLines({kLnkAB, kLnkAC}));
  // Rules out a second pair under the usual spelling next to the updated one. This needs a file
  // system that tells upper from lower case; on another one these two checks would find the files
  // above.
  EXPECT_FALSE(FileExists(dir / "Hopwatch.STN"));
  EXPECT_FALSE(FileExists(dir / "Hopwatch.LNK"));
}

// The example update file of the project applies as its comments say.
TEST(UpdateRun, ExampleUpdateFile) {
  UpdateDir d(DosLines({kStnAA}), "");
  // The example is read from the source tree, so a change to its lines has to be followed by the
  // expected lists and counts here.
  RunResult r = test::Run(Binary("hopbuild"), {SourcePath("examples/update/beispiel.upd")},
                          d.dir.path(), {{"DIGIDATA", std::nullopt}});
  EXPECT_EQ(r.status, 0);
  // The station figure is one above the four lines expected below, which is possible because
  // removed entries stay in the count. The single connection makes 2 records.
  EXPECT_EQ(MaskMemory(r.out), UpdateOutput(5, 2));
  EXPECT_EQ(d.Stations(),
            DosLines({kStnAA,
                      "QQ0UPA   ,0,OK,2612,DI,FN,RM,  438.225,  9600,QQ1UPA,JO50AA,Beispielberg ,"
                      "Neuer Digipeater ",
                      "QQ0UPA   ,1,OK,2612,DI,FN,RM,  144.850,  1200,QQ2UPA,JO50AA,Beispielberg ,"
                      "Zweiter Einstieg ",
                      "QQ0UPB   ,0,OK,2612,MB,DB,PC,         ,  1200,QQ1UPB,JO50AB,Beispieltal ,"
                      "Neue Mailbox "}));
  EXPECT_EQ(d.Links(), DosLines({"QQ0UPA   ,QQ0UPB   ,OK,2612, 19200"}));
}

// The name is used as typed for opening and shown in the console's character set.
TEST(UpdateRun, UpdateFileNameOutsideAscii) {
  UpdateDir d(BaseStations(), BaseLinks());
  const std::string name = "m\xc3\xa4rz.upd";  // "märz.upd" in UTF-8
  // This run must come before the file is written further down, so that one directory serves for
  // both the failing and the successful run.
  RunResult missing = test::Run(Binary("hopbuild"), {name}, d.dir.path(),
                                {{"DIGIDATA", std::nullopt}, {"LC_ALL", "C.UTF-8"}});
  EXPECT_EQ(missing.status, 2);  // ENOENT
  // Written out with the umlauts as UTF-8 bytes, which LC_ALL asks for. The literal is split after
  // \x9c because the b of "bersetzt" is a hexadecimal digit and would be taken into the escape;
  // the r after \xbc is none, so no split is needed there.
  EXPECT_EQ(MaskMemory(missing.out),
            "\nHOPBUILD V" HOP_VERSION
            " - \xc3\x9c"
            "bersetzt Stations- und Linkliste f\xc3\xbcr HOPWATCH\n"
            " Freier Speicher: # Bytes.\n"
            "\n Update-File m\xc3\xa4rz.upd kann nicht bearbeitet werden.\n"
            " Programm vorzeitig beendet.\n\n");
  WriteFile(d.dir / name, "DS:QQ0DD\r\n");
  RunResult applied = test::Run(Binary("hopbuild"), {name}, d.dir.path(),
                                {{"DIGIDATA", std::nullopt}, {"LC_ALL", "C.UTF-8"}});
  // The lists are compared too, since a status of 0 alone would not show that the file with this
  // name was really read and applied.
  EXPECT_EQ(applied.status, 0);
  EXPECT_EQ(d.Stations(), DosLines({kStnAA, kStnBB, kStnCC}));
}

// A list kept elsewhere behind a symbolic link is rewritten there; the link stays.
TEST(UpdateRun, ListBehindASymbolicLinkIsRewrittenAtItsTarget) {
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "master").c_str(), 0755), 0);
  WriteFile(dir / "master/stationen.txt", BaseStations());
  WriteFile(dir / "Hopwatch.LNK", BaseLinks());
  // The target is relative, so it is resolved from the directory that holds the link. Its name has
  // nothing in common with the list's, so the target can be reached just by following the link.
  ASSERT_EQ(::symlink("master/stationen.txt", (dir / "Hopwatch.STN").c_str()), 0);
  WriteFile(dir / "u.upd", "DS:QQ0DD\r\n");
  RunResult r = test::Run(Binary("hopbuild"), {"u.upd"}, dir.path(), {{"DIGIDATA", std::nullopt}});
  EXPECT_EQ(r.status, 0);
  struct stat st;
  // lstat looks at the link itself; stat would follow it and report the regular file behind it. If
  // the run had put a new file in place of the link, S_ISLNK would fail here and the target would
  // still hold the old list.
  ASSERT_EQ(::lstat((dir / "Hopwatch.STN").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadFile(dir / "master/stationen.txt"), DosLines({kStnAA, kStnBB, kStnCC}));
  EXPECT_EQ(ReadFile(dir / "Hopwatch.LNK"), DosLines({kLnkAB, kLnkAC}));
}

}  // namespace
}  // namespace hop::test
