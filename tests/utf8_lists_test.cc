// Lists and update files typed in a UTF-8 editor are read as meant: the build, the update run and
// the viewer's free texts take a UTF-8 line in code page 437. Lists in code page 437 read exactly
// as before. A file saved as "UTF-8 with BOM" reads as the same file without its byte order mark.
#include <gtest/gtest.h>

#include <string>

#include "util/e2e.h"
#include "util/hopbuild_expect.h"

namespace hop::test {
namespace {

const std::string kAA =
    "QQ0AA    ,1,OK,2401,DI,FN,RM,  438.300,  1200,QQ1AA ,JO40AA,Aheim,Digi am Berg";

RunResult InDir(const TempDir& dir, const std::string& program,
                const std::vector<std::string>& args, const std::string& locale = "C.CP437") {
  return Run(Binary(program), args, dir.path(), {{"DIGIDATA", std::nullopt}, {"LC_ALL", locale}});
}

// "M\xC3\xBChlberg" is "Mühlberg" in UTF-8; code page 437 has "ü" at 129 (0x81).
TEST(Utf8Lists, UpdateFileInUtf8AddsAStationThatReportsInUtf8) {
  TempDir dir;
  WriteFile(dir / "Hopwatch.STN", DosLines({kAA}));
  WriteFile(dir / "Hopwatch.LNK", "");
  WriteFile(dir / "u.upd",
            "AS:QQ0UTF,1,OK,2612,DI,FN,RM,438.225,9600,QQ1UTF,JO50AA,M\xC3\xBChlberg,"
            "Gr\xC3\xBC\xC3\x9F"
            "e 5 \xE2\x82\xAC\r\n");
  ASSERT_EQ(InDir(dir, "hopbuild", {"u.upd"}).status, 0);
  // Written back in code page 437; the euro sign has no place there.
  EXPECT_EQ(ReadFile(dir / "Hopwatch.STN"),
            DosLines({kAA,
                      "QQ0UTF   ,1,OK,2612,DI,FN,RM,  438.225,  9600,QQ1UTF,JO50AA,M\x81hlberg ,"
                      "Gr\x81\xE1"
                      "e 5 ? "}));
  ASSERT_EQ(InDir(dir, "hopbuild", {}).status, 0);
  RunResult report = InDir(dir, "hopwatch", {"QQ0UTF"}, "C.UTF-8");
  EXPECT_EQ(report.status, 0);
  EXPECT_NE(report.out.find("\nQTH: M\xC3\xBChlberg  ,  Infos: Gr\xC3\xBC\xC3\x9F"
                            "e 5 ? \n"),
            std::string::npos)
      << report.out;
}

// Code page 437 text whose bytes happen to be valid UTF-8 ("\xC3\x8F" is "\xC3\x8F" in code page
// 437, "\xC3\x8F" read as UTF-8): read as code page 437 beside a byte that is no UTF-8, it must
// keep its characters when the update run writes the line without that byte. Written as code page
// 437, the next run read the line as UTF-8 and the call became another. The line is written in
// its UTF-8 form instead, which reads back as the same characters, run after run.
TEST(Utf8Lists, CodePage437TextThatLooksLikeUtf8KeepsItsCharactersThroughUpdateRuns) {
  TempDir dir;
  WriteFile(dir / "Hopwatch.STN",
            DosLines({"QQ0AA    ,1,OK,2401,DI,FN,RM,,,,,M\x81hlberg,",
                      "\xC3\x8FQ1AB,\xFF,OK,2401,DI,FN,RM,,,,,\xC3\x84rger,x"}));
  WriteFile(dir / "Hopwatch.LNK", DosLines({"QQ0AA,\xC3\x8FQ1AB,O\xFF,2401,9600"}));
  WriteFile(dir / "leer.upd", "");
  ASSERT_EQ(InDir(dir, "hopbuild", {"leer.upd"}).status, 0);
  // The first line in UTF-8: the box-drawing characters and "\x84" (a with dots) of code page
  // 437 as U+251C U+00C5 and U+251C U+00E4; the second stays code page 437.
  const std::string stations =
      DosLines({"QQ0AA    ,1,OK,2401,DI,FN,RM,         ,  1200,      ,      ,M\x81hlberg,",
                "\xE2\x94\x9C\xC3\x85Q1AB   ,0,OK,2401,DI,FN,RM,         ,  1200,      ,      ,"
                "\xE2\x94\x9C\xC3\xA4rger,x"});
  EXPECT_EQ(ReadFile(dir / "Hopwatch.STN"), stations);
  const std::string links = DosLines({"QQ0AA    ,\xE2\x94\x9C\xC3\x85Q1AB   ,OK,2401,  9600"});
  EXPECT_EQ(ReadFile(dir / "Hopwatch.LNK"), links);
  ASSERT_EQ(InDir(dir, "hopbuild", {"leer.upd"}).status, 0);
  EXPECT_EQ(ReadFile(dir / "Hopwatch.STN"), stations);
  EXPECT_EQ(ReadFile(dir / "Hopwatch.LNK"), links);
  // And the build sees the call in code page 437, as it was read at first.
  ASSERT_EQ(InDir(dir, "hopbuild", {}).status, 0);
  RunResult report = InDir(dir, "hopwatch", {"\xC3\x8FQ1AB"});
  EXPECT_NE(report.out.find("\xC3\x8FQ1AB"), std::string::npos) << report.out;
  EXPECT_NE(report.out.find("\xC3\x84rger"), std::string::npos) << report.out;
}

// A station list edited in UTF-8 beside lines in code page 437: the build takes both, and the
// viewer shows the free texts of both alike.
TEST(Utf8Lists, StationListWithUtf8AndCodePage437Lines) {
  TempDir dir;
  WriteFile(dir / "Hopwatch.STN",
            DosLines({"QQ0AA    ,1,OK,2401,DI,FN,RM,  438.300,  1200,QQ1AA ,JO40AA,M\x81hlberg,alt",
                      "QQ0BB    ,1,OK,2401,DI,FN,RM,  438.300,  1200,QQ1BB ,JO40AB,M\xC3\xBChlberg,"
                      "neu"}));
  WriteFile(dir / "Hopwatch.LNK", DosLines({"QQ0AA    ,QQ0BB    ,OK,2401,  9600"}));
  ASSERT_EQ(InDir(dir, "hopbuild", {}).status, 0);
  for (const char* call : {"QQ0AA", "QQ0BB"}) {
    RunResult report = InDir(dir, "hopwatch", {call});
    EXPECT_NE(report.out.find("\nQTH: M\x81hlberg ,  Infos: "), std::string::npos) << report.out;
  }
}

// Code page 437 text with umlauts is no UTF-8: an update run writes such a list back byte for
// byte as before, and the viewer shows the same bytes.
TEST(Utf8Lists, CodePage437ListReadsAsBefore) {
  TempDir dir;
  const std::string umlauts =
      "QQ0UM    ,1,OK,2401,DI,FN,RM,  438.300,  1200,QQ1UM ,JO40AA,"
      "\x8E\x99\x9A \x84\x94\x81 \xE1 \xF8 \x82\x85,Stra\xE1"
      "e \x81"
      "ber der Br\x81"
      "cke";
  WriteFile(dir / "Hopwatch.STN", DosLines({kAA, umlauts}));
  WriteFile(dir / "Hopwatch.LNK", "");
  WriteFile(dir / "u.upd", "DS:QQ0AA\r\n");
  ASSERT_EQ(InDir(dir, "hopbuild", {"u.upd"}).status, 0);
  EXPECT_EQ(ReadFile(dir / "Hopwatch.STN"), DosLines({umlauts}));
  ASSERT_EQ(InDir(dir, "hopbuild", {}).status, 0);
  RunResult report = InDir(dir, "hopwatch", {"QQ0UM"});
  EXPECT_NE(report.out.find("\nQTH: \x8E\x99\x9A \x84\x94\x81 \xE1 \xF8 \x82\x85 ,  Infos: Stra\xE1"
                            "e \x81"
                            "ber der Br\x81"
                            "cke\n"),
            std::string::npos)
      << report.out;
}

// Code page 437 umlauts in the fields that the fast-load file keeps (the call and the sysop,
// upper-cased there) and "\xE1" ("ß") in front of an umlaut: the build writes the records it
// wrote before the lines could be UTF-8.
TEST(Utf8Lists, CodePage437ListBuildsTheSameFastLoadFile) {
  TempDir dir;
  WriteFile(dir / "Hopwatch.STN",
            DosLines({"qq0\x84\x94,1,OK,2401,DI,FN,RM,  438.300,  1200,m\x81ller,JO40AA,"
                      "Stra\xE1\x81,\x8E\x99\x9A \x84\x94\x81"}));
  WriteFile(dir / "Hopwatch.LNK", "");
  ASSERT_EQ(InDir(dir, "hopbuild", {}).status, 0);
  St station;
  station.call = "QQ0\x8E\x99    ";
  station.entryNo = 1;
  station.status = 0;
  station.stand = "2401";
  station.type = 0;
  station.software = 0;
  station.hardware = 1;
  station.userQrg = "  438.300";
  station.sysOp = "M\x9ALLER";
  station.locator = "JO40AA";
  EXPECT_EQ(ReadFile(dir / "Hopwatch.FST"), FastFile({station}, {}));
}

const std::string kBom = "\xEF\xBB\xBF";

// A small network whose first lines are data (no comment in front): the byte order mark stands
// right before a call in every file.
const std::string kBomStations =
    DosLines({kAA, "QQ0BB    ,1,OK,2401,DI,FN,RM,  438.300,  1200,QQ1BB ,JO41BB,Bdorf,Mitte",
              "QQ0CC    ,1,OK,2401,DI,FN,RM,  438.300,  1200,QQ1CC ,JO42CC,Cstadt,Ende",
              "QQ0DD    ,1,OK,2401,DI,FN,RM,  438.300,  1200,QQ1DD ,JO43DD,Dweiler,Umweg"});
const std::string kBomLinks =
    DosLines({"QQ0AA    ,QQ0BB    ,OK,2401,  9600", "QQ0BB    ,QQ0CC    ,OK,2401,  9600",
              "QQ0AA    ,QQ0DD    ,OK,2401,  1200", "QQ0DD    ,QQ0CC    ,OK,2401,  1200"});

// Everything a sysop sees of one data directory: the build's output and fast-load file, a station
// report of the first station (its QTH comes from the station list's first line), a route whose
// not-via file names the station on the short way, and the lists after an update run.
struct Seen {
  std::string build, fastFile, report, route, stations, links;
  int updateStatus = -1;
};

Seen SeeDirectory(const std::string& stations, const std::string& links, const std::string& notVia,
                  const std::string& update) {
  TempDir dir;
  WriteFile(dir / "Hopwatch.STN", stations);
  WriteFile(dir / "Hopwatch.LNK", links);
  WriteFile(dir / "hopwatch.n_v", notVia);
  WriteFile(dir / "u.upd", update);
  SetMtime(dir / "Hopwatch.STN", 1000);
  SetMtime(dir / "Hopwatch.LNK", 1000);
  Seen seen;
  seen.build = MaskMemory(InDir(dir, "hopbuild", {}).out);
  seen.fastFile = ReadFile(dir / "Hopwatch.FST");
  seen.report = InDir(dir, "hopwatch", {"QQ0AA"}).out;
  seen.route = InDir(dir, "hopwatch", {"QQ0AA", "QQ0CC"}).out;
  seen.updateStatus = InDir(dir, "hopbuild", {"u.upd"}).status;
  seen.stations = ReadFile(dir / "Hopwatch.STN");
  seen.links = ReadFile(dir / "Hopwatch.LNK");
  return seen;
}

// Each kind of file with the mark gives exactly what it gives without: the first station keeps
// its call (and so its links and its free texts), the first link line binds, the first update
// line takes effect, the first not-via item counts.
TEST(Utf8Lists, ByteOrderMarkAtTheStartIsDropped) {
  const std::string notVia = "QQ0BB\r\n";
  const std::string update = "DS:QQ0DD\r\nAL:QQ0AA,QQ0CC,TE,2612,4800\r\n";
  const Seen plain = SeeDirectory(kBomStations, kBomLinks, notVia, update);
  // What the files say, by hand: QQ0BB avoided, QQ0DD removed with its links, a link added.
  EXPECT_NE(plain.report.find("\nQTH: Aheim ,  Infos: Digi am Berg\n"), std::string::npos)
      << plain.report;
  EXPECT_NE(plain.route.find("QQ0AA <1200> QQ0DD <1200> QQ0CC"), std::string::npos) << plain.route;
  EXPECT_EQ(plain.updateStatus, 0);
  EXPECT_EQ(plain.stations, DosLines({kAA,
                                      "QQ0BB    ,1,OK,2401,DI,FN,RM,  438.300,  1200,QQ1BB ,"
                                      "JO41BB,Bdorf,Mitte",
                                      "QQ0CC    ,1,OK,2401,DI,FN,RM,  438.300,  1200,QQ1CC ,"
                                      "JO42CC,Cstadt,Ende"}));
  EXPECT_EQ(plain.links,
            DosLines({"QQ0AA    ,QQ0BB    ,OK,2401,  9600", "QQ0AA    ,QQ0CC    ,TE,2612,  4800",
                      "QQ0BB    ,QQ0CC    ,OK,2401,  9600"}));
  struct Case {
    const char* name;
    std::string stations, links, notVia, update;
  } cases[] = {
      {"station list", kBom + kBomStations, kBomLinks, notVia, update},
      {"link list", kBomStations, kBom + kBomLinks, notVia, update},
      {"not-via file", kBomStations, kBomLinks, kBom + notVia, update},
      {"update file", kBomStations, kBomLinks, notVia, kBom + update},
      {"all four", kBom + kBomStations, kBom + kBomLinks, kBom + notVia, kBom + update},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Seen seen = SeeDirectory(c.stations, c.links, c.notVia, c.update);
    EXPECT_EQ(seen.build, plain.build);
    EXPECT_EQ(seen.fastFile, plain.fastFile);
    EXPECT_EQ(seen.report, plain.report);
    EXPECT_EQ(seen.route, plain.route);
    EXPECT_EQ(seen.updateStatus, 0);
    EXPECT_EQ(seen.stations, plain.stations);
    EXPECT_EQ(seen.links, plain.links);
  }
}

}  // namespace
}  // namespace hop::test
