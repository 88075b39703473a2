// The code tables: the two-letter forms the list writers write must read back as the same code,
// and the words of the station report.
#include "common/codes.h"

#include <gtest/gtest.h>

#include <string>

namespace hop {
namespace {

// Code 4 is left out of the station loop because StatusWritten serves both kinds of record, while
// the station reader does not accept the letters of wire. Blanks are expected for 6, 15, 17 and 8,
// the codes the readers give for letters they do not know.
TEST(CodesTest, WrittenFormsReadBackAsTheirCode) {
  for (uint8_t c = 0; c <= 5; ++c) EXPECT_EQ(LinkStatusFromLetters(StatusWritten(c)), c);
  for (uint8_t c : {0, 1, 2, 3, 5}) EXPECT_EQ(StationStatusFromLetters(StatusWritten(c)), c);
  EXPECT_EQ(StationStatusFromLetters("WI"), 6);  // wire is a link status only
  EXPECT_EQ(StatusWritten(6), "  ");
  for (uint8_t c = 0; c <= 7; ++c) EXPECT_EQ(TypeFromLetters(TypeWritten(c)), c);
  EXPECT_EQ(TypeWritten(15), "  ");
  for (uint8_t c = 0; c <= 16; ++c) EXPECT_EQ(SoftwareFromLetters(SoftwareWritten(c)), c);
  EXPECT_EQ(SoftwareWritten(17), "  ");
  for (uint8_t c = 0; c <= 7; ++c) EXPECT_EQ(HardwareFromLetters(HardwareWritten(c)), c);
  EXPECT_EQ(HardwareWritten(8), "  ");
}

TEST(CodesTest, LettersAreReadInEitherCase) {
  EXPECT_EQ(TypeFromLetters("dx"), 4);
  EXPECT_EQ(SoftwareFromLetters("bm"), 14);
  EXPECT_EQ(HardwareFromLetters("st"), 5);
  EXPECT_EQ(LinkStatusFromLetters("w"), 4);
  // A line may end before the field, so empty text must give the fallback code. For a link that is
  // 0, which is also a real status; for a station it is 6, which has no letters.
  EXPECT_EQ(LinkStatusFromLetters(""), 0);
  EXPECT_EQ(StationStatusFromLetters(""), 6);
  // One letter is enough for a status but not here: "D" could begin DI or DX, so it counts as
  // unknown.
  EXPECT_EQ(TypeFromLetters("D"), 15);
  EXPECT_EQ(SoftwareFromLetters("T"), 17);
  EXPECT_EQ(HardwareFromLetters("S"), 8);
}

TEST(CodesTest, WordsOfTheStationReport) {
  EXPECT_EQ(StationStatusWord(0), "(in Betrieb)");
  EXPECT_EQ(StationStatusWord(4), "(per Draht)");
  EXPECT_EQ(StationStatusWord(5), "(instabil)");
  EXPECT_EQ(StationStatusWord(6), "");
  EXPECT_EQ(TypeWord(6), "TCP/IP-Server");
  // Code 7 has written letters of its own but shares its word with the fallback 15.
  EXPECT_EQ(TypeWord(7), "Unbekannt");
  EXPECT_EQ(TypeWord(15), "Unbekannt");
  struct Case {
    uint8_t code;
    std::string console, remote;
  } software[] = {
      {0, "Flexnet", "Flexnet"},        {6, "DXL-Node", "XDL-Node"},
      {12, "unbekannt", "unbekannt"},   {14, "BayCom-Mailbox", "BayCom-Mailbox"},
      {16, "DX-Cluster", "DC-Cluster"}, {17, "unbekannt", "unbekannt"},
  };
  for (const Case& c : software) {
    EXPECT_EQ(SoftwareWord(c.code, false), c.console);
    EXPECT_EQ(SoftwareWord(c.code, true), c.remote);
  }
  EXPECT_EQ(HardwareWord(2), "FALCon");
  EXPECT_EQ(HardwareWord(8), "unbekannt");
  EXPECT_EQ(LinkStatusWord(4), "  per Draht ");
  EXPECT_EQ(LinkStatusWord(6), "");
}

}  // namespace
}  // namespace hop
