/*
 * Tests the split on literal lines, and the reading of a whole list on a file in the test
 * directory that the fixture removes after each test.
 */
#include "map/station_texts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "common/program_exit.h"

namespace hop {
namespace {

TEST(SplitFreeTexts, AsTheReportSplitsALine) {
  // Blanks are removed at the front only, so "Hausberg " and "Infos " keep their last one. The
  // lone comma covers a last comma at index 0, before which there is nothing to search.
  struct Case {
    const char* line;
    const char* qth;
    const char* infos;
  } cases[] = {
      {"QQ0ABC   ,1,OK,9310,DI,FN,RM,  438.300,  1200,QQ1XY ,JN48QM,Hausberg ,Einstieg 438.300",
       "Hausberg ", "Einstieg 438.300"},
      {"QQ0ABC   ,1,OK,9310,DI,FN,RM,  438.300,  1200,QQ1XY ,JN48QM,   Im Tal,  Infos ", "Im Tal",
       "Infos "},
      {"QQ0ABC   ,1,OK,,,,,,,,,,", "", ""},
      {"QQ0ABC Hausberg", "", "QQ0ABC Hausberg"},  // no comma: all of it is Infos
      {"QQ0ABC   , nur eins", "QQ0ABC   ", "nur eins"},
      {",", "", ""},
      {"A,B,C,D", "C", "D"},
  };
  for (const Case& c : cases) {
    StationFreeTexts t = SplitFreeTexts(c.line);
    EXPECT_EQ(t.qth, c.qth) << c.line;
    EXPECT_EQ(t.infos, c.infos) << c.line;
  }
}

class ReadStationTextsTest : public ::testing::Test {
 protected:
  void SetUp() override { path_ = ::testing::TempDir() + "/texts_test.stn"; }
  void TearDown() override { std::remove(path_.c_str()); }
  // Binary mode keeps the line ends and the 0x1A byte exactly as given; the temporary stream is
  // closed at the end of the statement, before the list is read.
  void Write(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }
  std::string path_;
};

TEST_F(ReadStationTextsTest, FirstLineOfACallWinsAndShortLinesAreSkipped) {
  Write(
      "# comment,with,commas\r\n"
      "QQ0ABC   ,1,OK,9310,DI,FN,RM,  438.300,  1200,QQ1XY ,JN48QM,Hausberg,Einstieg\r\n"
      "QQ0ABC   ,2,OK,9310,DI,FN,RM,  144.850,  9600,QQ2ZZZ,JN48QM,Zweite,Zeile\r\n"
      "short\r\n"
      "QQ1B     ,1,OK,9310,DI,FN,RM,,,,,M\x81nchen,\r\n"
      "\x1A"
      "QQ9ZZZ   ,1,OK,,,,,,,,,after,the end\r\n");
  // Three keys remain: the second QQ0ABC line loses to the first, "short" has fewer than 9
  // characters, and the 0x1A byte ends the list before QQ9ZZZ.
  auto texts = ReadStationTexts(path_);
  EXPECT_EQ(texts.size(), 3u);  // the comment's first 9 characters count as a key too
  EXPECT_EQ(texts["QQ0ABC   "].qth, "Hausberg");
  EXPECT_EQ(texts["QQ0ABC   "].infos, "Einstieg");
  EXPECT_EQ(texts["QQ1B     "].qth, "M\x81nchen");
  EXPECT_EQ(texts["QQ1B     "].infos, "");
  EXPECT_EQ(texts.count("QQ9ZZZ   "), 0u);
}

TEST_F(ReadStationTextsTest, MissingListIsARuntimeError) {
  try {
    ReadStationTexts(path_ + ".missing");
    FAIL() << "no error";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 2);
    // Searching backwards from 0 can match only at the front, so this is a prefix test.
    EXPECT_EQ(e.message.rfind("Runtime error 2", 0), 0u) << e.message;
  }
}

}  // namespace
}  // namespace hop
