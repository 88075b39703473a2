// Lists and update files typed in a UTF-8 editor are read as meant: the build, the update run and
// the viewer's free texts take a UTF-8 line in code page 437. Lists in code page 437 read exactly
// as before.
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

}  // namespace
}  // namespace hop::test
