// Lines in the form the list writers write them are read at their fixed places; every line the
// fast reading takes must give what the steps of the readers give on the cleaned line, and the
// lines near that form (one byte changed, added or taken away) must give it too, whichever way
// they are read. The lines come from the writers themselves, with random records.
#include "builder/written_lines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "builder/fields.h"
#include "builder/write_lists.h"
#include "common/codes.h"
#include "common/cp437.h"
#include "common/text_reader.h"

namespace hop {
namespace {

// The steps of ReadStationList for one line: Infos and Qth from the end, then fields 1 to 11 of
// the cleaned rest.
bool StationStepByStep(const std::string& line, StationRecord& r, std::string& qth,
                       std::string& infos) {
  // A line that opens with # or ; carries no record, so both step functions refuse it before they
  // look for commas.
  if (!line.empty() && (line[0] == '#' || line[0] == ';')) return false;
  // The two texts are split off from the end, so surplus commas stay in the front part. In
  // "...,JN48QM,Ort,Info,More" Infos becomes "More", Qth becomes "Info", and "Ort" is left behind
  // as a twelfth field.
  size_t last = line.rfind(',');
  if (last == std::string::npos) return false;
  std::string cut = line.substr(0, last);
  size_t qthComma = cut.rfind(',');
  if (qthComma == std::string::npos) return false;
  infos = line.substr(last + 1).substr(0, 48);
  qth = cut.substr(qthComma + 1).substr(0, 36);
  // Cleaning comes only after the texts are split off, because it would take their blanks and
  // lower case away. If the rest holds no comma, npos + 1 wraps to 0 and the whole rest goes to
  // ReadStationFields too.
  std::string rest = UpcasedWithoutBlanks(cut);
  size_t comma = rest.find(',');
  r.Call = FitText(rest.substr(0, comma), 9);
  ReadStationFields(rest.substr(comma + 1), r);
  return true;
}

// The steps of ReadLinkList for one line.
bool LinkStepByStep(const std::string& line, ListedLink& link) {
  if (!line.empty() && (line[0] == '#' || line[0] == ';')) return false;
  if (line.find(',') == std::string::npos) return false;
  std::string rest = UpcasedWithoutBlanks(line);
  // The two declarators run from left to right, and each TakeField moves rest on by one field, so
  // the order of the calls must stay the order of the fields.
  std::string a = FitText(TakeField(rest), 9), b = FitText(TakeField(rest), 9);
  std::memcpy(link.callA, a.data(), 9);
  std::memcpy(link.callB, b.data(), 9);
  // The status is read from the front of rest before its field is taken, as only the first letter
  // counts. An empty field leaves a comma in front, which gives code 0.
  link.status = LinkStatusFromLetters(rest);
  TakeField(rest);
  std::string stand = FitText(TakeField(rest), 4);
  std::memcpy(link.stand, stand.data(), 4);
  link.x = ParseLinkBaud(rest);
  return true;
}

// Lengths run from 0 to maxLength, so empty fields turn up too. An empty alphabet is allowed only
// with maxLength 0, when the loop never divides by its size.
std::string RandomText(std::mt19937& random, size_t maxLength, const std::string& alphabet) {
  std::string text(random() % (maxLength + 1), ' ');
  for (char& c : text) c = alphabet[random() % alphabet.size()];
  return text;
}

// No blank, comma or lower-case letter is in here: blanks may come only from the padding, or the
// line would leave the written form before Mutated touches it.
const std::string kCallAlphabet = "ABCQXYZ0123456789/-";

StationRecord RandomStation(std::mt19937& random) {
  StationRecord r;
  r.Call = FitText(RandomText(random, 9, kCallAlphabet), 9);
  // One draw in four takes any byte value, so entry numbers of one, two and three digits all
  // appear; the others stay from 1 to 3.
  r.EntryNo = static_cast<uint8_t>(random() % 4 == 0 ? random() % 256 : 1 + random() % 3);
  // The draws reach one code past the letter tables (status 6, type 15, software 17, hardware 8).
  // These are written as two blanks, and the letter readers give the same codes for blanks.
  r.Status = static_cast<uint8_t>(random() % 7);
  r.Stand = FitText(RandomText(random, 4, "0123456789"), 4);
  r.Type = static_cast<uint8_t>(random() % 3 == 0 ? 15 : random() % 8);
  r.Software = static_cast<uint8_t>(random() % 18);
  r.Hardware = static_cast<uint8_t>(random() % 9);
  r.UserQrg = RightAlignText(RandomText(random, 9, "0123456789.-"), 9);
  // The values sit at the borders of the 6-character field: 999999 and -99999 just fill it,
  // 1000000 needs a seventh place.
  int32_t bauds[] = {1200, 9600, 0, -1, 76800, 999999, 1000000, -99999, 12};
  r.Baud = bauds[random() % std::size(bauds)];
  r.SysOp = FitText(RandomText(random, 6, kCallAlphabet), 6);
  r.Locator = random() % 4 == 0 ? std::string(6, ' ') : RandomText(random, 0, "") + "JN48QM";
  return r;
}

// One byte of the line changed, added or taken away, now and then.
std::string Mutated(std::mt19937& random, std::string line) {
  // Bytes that decide the form: separators, lower case, codes from 128 on, the comment marks and a
  // tab.
  const std::string bytes = " ,aZ0\x84\x94\x81#;\t";
  // Three of the five draws change the line, so about two lines in five stay as written. The empty
  // line is guarded because a remainder by size 0 is undefined.
  switch (random() % 5) {
    case 0:
      if (!line.empty()) line[random() % line.size()] = bytes[random() % bytes.size()];
      break;
    case 1:
      line.insert(random() % (line.size() + 1), 1, bytes[random() % bytes.size()]);
      break;
    case 2:
      if (!line.empty()) line.erase(random() % line.size(), 1);
      break;
    default:
      break;  // as written
  }
  return line;
}

TEST(WrittenLinesTest, StationLinesGiveWhatTheStepsGive) {
  // A fixed seed gives the same lines on every run, so a failing line can be met again.
  std::mt19937 random(5150);
  int taken = 0;
  for (int trial = 0; trial < 40000; ++trial) {
    // Lengths of up to 40 and 50 go beyond the 36 and 48 bytes at which StationStepByStep cuts the
    // texts.
    StationTexts texts{RandomText(random, 40, "Ort ab"), RandomText(random, 50, "Info xy")};
    std::string line = Mutated(random, StationLine(RandomStation(random), texts));
    if (line.size() > kMaxLineLength) line.resize(kMaxLineLength);
    StationRecord expected;
    std::string qth, infos;
    bool isStation = StationStepByStep(line, expected, qth, infos);
    ListedStation entry;
    // The fast reader may refuse any line; only what it accepts is held against the steps.
    if (ReadWrittenStationLine(line, entry)) {
      ++taken;
      ASSERT_TRUE(isStation) << line;
      // Comparing the encoded bytes covers the whole record at once, so a field added to the
      // encoding is checked without a new line here.
      uint8_t bytes[kStationRecordSize];
      EncodeStationRecord(expected, bytes);
      ASSERT_EQ(std::memcmp(RecordBytes(entry.record), bytes, sizeof bytes), 0) << line;
      ASSERT_EQ(entry.qth, qth) << line;
      ASSERT_EQ(entry.infos, infos) << line;
    }
    // The whole reader, written form or not.
    ListedStation read;
    if (ReadStationLine(line, read) == StationLineKind::kStation) {
      ASSERT_TRUE(isStation) << line;
      uint8_t bytes[kStationRecordSize];
      EncodeStationRecord(expected, bytes);
      ASSERT_EQ(std::memcmp(RecordBytes(read.record), bytes, sizeof bytes), 0) << line;
    }
  }
  // Without this floor, a fast reader that refused everything would pass the test. The unchanged
  // lines alone come to about 16000 of 40000.
  EXPECT_GT(taken, 10000);  // most of the lines are as written
}

TEST(WrittenLinesTest, LinkLinesGiveWhatTheStepsGive) {
  std::mt19937 random(6160);
  const std::string statuses[] = {"OK", "PL", "TE", "DF", "WI", "IS"};
  int taken = 0;
  for (int trial = 0; trial < 40000; ++trial) {
    // One draw after the other, last field first (the order the lines were first drawn in):
    // the operands of + are evaluated in no fixed order, and the lines must be the same
    // whichever compiler built the test.
    std::string baud = RightAlignNumber(static_cast<long long>(random() % 2000000) - 1000, 6);
    std::string stand = FitText(RandomText(random, 4, "0123456789"), 4);
    const std::string& status = statuses[random() % 6];
    std::string callB = FitText(RandomText(random, 9, kCallAlphabet), 9);
    std::string callA = FitText(RandomText(random, 9, kCallAlphabet), 9);
    std::string line = callA + "," + callB + "," + status + "," + stand + "," + baud;
    line = Mutated(random, line);
    ListedLink expected{};
    bool isLink = LinkStepByStep(line, expected);
    for (bool written : {true, false}) {
      ListedLink link{};
      bool read = written ? ReadWrittenLinkLine(line, link) : ReadLinkLine(line, link);
      if (!read) {
        ASSERT_TRUE(written || !isLink) << line;
        continue;
      }
      if (written) ++taken;
      ASSERT_TRUE(isLink) << line;
      ASSERT_EQ(std::string(link.callA, 9), std::string(expected.callA, 9)) << line;
      ASSERT_EQ(std::string(link.callB, 9), std::string(expected.callB, 9)) << line;
      ASSERT_EQ(link.status, expected.status) << line;
      ASSERT_EQ(std::string(link.stand, 4), std::string(expected.stand, 4)) << line;
      ASSERT_EQ(std::memcmp(&link.x, &expected.x, sizeof link.x), 0) << line;
    }
  }
  EXPECT_GT(taken, 10000);
}

// Lines that only look like the written form are left to the general reader.
TEST(WrittenLinesTest, OtherFormsAreNotTaken) {
  ListedStation entry;
  ListedLink link;
  // Each line departs in one point from the one accepted below: a comma too many, lower case, a
  // blank inside the call, a one-letter status, the frequency aligned left, a half-filled locator,
  // a missing text.
  const std::string stations[] = {
      "QQ0001   ,1,OK,2401,DI,FN,TN,  438.300,  9600,QQ1XY ,JN48QM,Ort,Info,More",
      "qq0001   ,1,OK,2401,DI,FN,TN,  438.300,  9600,QQ1XY ,JN48QM,Ort,Info",
      "QQ 001   ,1,OK,2401,DI,FN,TN,  438.300,  9600,QQ1XY ,JN48QM,Ort,Info",
      "QQ0001   ,1,O ,2401,DI,FN,TN,  438.300,  9600,QQ1XY ,JN48QM,Ort,Info",
      "QQ0001   ,1,OK,2401,DI,FN,TN,438.300  ,  9600,QQ1XY ,JN48QM,Ort,Info",
      "QQ0001   ,1,OK,2401,DI,FN,TN,  438.300,  9600,QQ1XY ,JN48  ,Ort,Info",
      "QQ0001   ,1,OK,2401,DI,FN,TN,  438.300,  9600,QQ1XY ,JN48QM,Ort",
  };
  for (const std::string& line : stations)
    EXPECT_FALSE(ReadWrittenStationLine(line, entry)) << line;
  // The unspoiled line must be taken, which shows that the refusals above come from the single
  // change.
  EXPECT_TRUE(ReadWrittenStationLine(
      "QQ0001   ,1,OK,2401,DI,FN,TN,  438.300,  9600,QQ1XY ,JN48QM,Ort,Info", entry));
  // Here the faults are a trailing comma, a lower-case status, a baud number aligned left and a
  // blank before the call.
  const std::string links[] = {
      "QQ0001   ,QQ0002   ,OK,2401,  9600,",
      "QQ0001   ,QQ0002   ,ok,2401,  9600",
      "QQ0001   ,QQ0002   ,OK,2401,9600  ",
      " QQ0001  ,QQ0002   ,OK,2401,  9600",
  };
  for (const std::string& line : links) EXPECT_FALSE(ReadWrittenLinkLine(line, link)) << line;
  EXPECT_TRUE(ReadWrittenLinkLine("QQ0001   ,QQ0002   ,OK,2401,  9600", link));
}

}  // namespace
}  // namespace hop
