// Field taking on the line as read gives what field taking on the upper-cased, blank-free line
// gives (TakeField and UpcaseWithoutBlanks of fields.h): field by field, the letters of code
// fields and the rest, on lines of every kind: blanks anywhere, lower case and umlauts, fields
// longer than 16 and than 64 bytes, empty fields, lines of 255 characters.
#include "builder/line_fields.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "builder/fields.h"

namespace hop {
namespace {

// One step of the readers on both forms of a line; false when they differ.
enum class Step { kTake, kSkip, kLetters, kRest, kTakeLetters };

std::string Show(std::string_view text) {
  std::string shown;
  for (unsigned char c : text) {
    if (c >= 32 && c < 127) {
      shown += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    }
  }
  return '"' + shown + '"';
}

// Runs the steps on the line as read and on its cleaned form; every result must agree.
void ExpectSameFields(const std::string& line, const std::vector<Step>& steps) {
  SCOPED_TRACE(Show(line));
  std::string rest = UpcasedWithoutBlanks(line);
  LineFields fields(line);
  char buffer[kMaxLineLength];
  for (size_t n = 0; n < steps.size(); ++n) {
    SCOPED_TRACE(n);
    switch (steps[n]) {
      case Step::kTake:
        ASSERT_EQ(std::string(fields.Take(buffer)), TakeField(rest));
        break;
      case Step::kSkip:
        fields.Skip();
        TakeField(rest);
        break;
      case Step::kLetters: {
        char letters[2];
        ASSERT_EQ(std::string(fields.Letters(letters)), rest.substr(0, 2));
        break;
      }
      case Step::kRest:
        ASSERT_EQ(std::string(fields.Rest(buffer)), rest);
        break;
      case Step::kTakeLetters: {
        char letters[2];
        ASSERT_EQ(std::string(fields.TakeLetters(letters)), rest.substr(0, 2));
        TakeField(rest);
        break;
      }
    }
  }
}

// The steps a station line's fields 1 to 11 take, then the rest.
const std::vector<Step> kStationSteps = {
    Step::kTake,    Step::kTake, Step::kLetters, Step::kSkip, Step::kTake,
    Step::kLetters, Step::kSkip, Step::kLetters, Step::kSkip, Step::kLetters,
    Step::kSkip,    Step::kTake, Step::kTake,    Step::kTake, Step::kTake,
    Step::kLetters, Step::kRest, Step::kTake,    Step::kRest};

TEST(LineFieldsTest, TrickyLines) {
  const std::string lines[] = {
      "",
      ",",
      ",,,,",
      " , , ",
      "QQ0001   ,1,OK,2401,DI,FN,TN,  438.300,  9600,QQ1XY ,JN48QM",
      " qq0a , 1 , ok , 2401 , di , fn , tn , 438.300 , 9600 , qq1xy , jn48qm ",
      "q q 0 a,d i,x",
      "\x84\x94\x81\xE1\x8E,\x82\x85z,a",
      std::string("A\0B,\0,C", 7),
      "A\tB, \t ,\t",
      "D,",
      "D",
      ", D",
      "  ,  ,  X",
      std::string(20, ' ') + "AB" + std::string(20, ' ') + ",C",
      std::string(40, 'a') + "," + std::string(70, 'b') + "," + std::string(70, ' ') + "c",
      "A" + std::string(15, ' ') + ",B",
      "A" + std::string(16, ' ') + ",B",
      std::string(15, 'x') + "," + std::string(16, 'y') + "," + std::string(17, 'z'),
      std::string(63, 'x') + "," + std::string(64, 'y') + "," + std::string(65, 'z'),
      std::string(254, 'x') + ",",
      std::string(255, ','),
      std::string(255, ' '),
      "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15",
  };
  for (const std::string& line : lines) ExpectSameFields(line, kStationSteps);
}

TEST(LineFieldsTest, RandomLines) {
  std::mt19937 random(1234);
  // Pieces a list line is made of, with more of the bytes that decide.
  const std::vector<std::string> pieces = {
      ",",
      ",",
      ",",
      " ",
      " ",
      "   ",
      "A",
      "Z",
      "a",
      "z",
      "0",
      "9",
      "QQ0A",
      "qq1xy",
      "DI",
      "dx",
      "\x84",
      "\x94",
      "\x81",
      "\xE1",
      "\x80",
      "\xFF",
      std::string(1, '\0'),
      "\t",
      "$",
      "-",
      ".",
      "E",
      std::string(17, ' '),
      std::string(20, 'k'),
      "`",
      "{",
      "@",
      "[",
  };
  std::vector<Step> steps;
  for (int trial = 0; trial < 20000; ++trial) {
    std::string line;
    size_t length = random() % (trial % 10 == 0 ? 300 : 60);
    while (line.size() < length) line += pieces[random() % pieces.size()];
    if (line.size() > kMaxLineLength) line.resize(kMaxLineLength);
    steps.clear();
    size_t count = 1 + random() % 20;
    for (size_t n = 0; n < count; ++n) steps.push_back(static_cast<Step>(random() % 5));
    ExpectSameFields(line, steps);
    if (HasFatalFailure()) return;
  }
}

TEST(LineFieldsTest, CutLinesEndBeforeTheCut) {
  std::string line = "A , b,C,  d ,e";
  LineFields fields(line);
  size_t last = fields.LastComma();
  ASSERT_EQ(last, line.rfind(','));
  fields.CutAt(last);
  EXPECT_EQ(fields.LastComma(), line.rfind(',', last - 1));
  char buffer[kMaxLineLength];
  EXPECT_EQ(fields.Take(buffer), "A");
  EXPECT_EQ(fields.Take(buffer), "B");
  EXPECT_EQ(fields.Take(buffer), "C");
  EXPECT_EQ(fields.Take(buffer), "");  // "d" is the end of the cut line: no comma follows
  EXPECT_EQ(fields.Rest(buffer), "D");
  EXPECT_EQ(LineFields("ABC").LastComma(), std::string_view::npos);
}

}  // namespace
}  // namespace hop
