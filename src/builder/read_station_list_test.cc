// The station list reader takes every line as the steps of the list describe them: compared
// with those steps written out on the cleaned line (upper case, no blanks, TakeField), on tricky
// and on random lines; and the whole list gives the same stations in both forms of the tables.
#include "builder/read_station_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "builder/fields.h"
#include "builder/reserve_tables.h"
#include "common/cp437.h"
#include "common/program_exit.h"
#include "common/text_reader.h"
#include "util/e2e.h"

namespace hop {
namespace {

using namespace std::string_literals;

// A station line read step by step: Infos after the last comma, Qth after the last comma of the
// rest, then the rest upper-cased and freed of blanks, field 1 by hand, fields 2 to 11 by
// ReadStationFields.
struct StepByStepLine {
  StationLineKind kind = StationLineKind::kSkipped;
  StationRecord record;
  std::string qth, infos;
};

StepByStepLine ReadStepByStep(const std::string& line) {
  StepByStepLine s;
  if (!line.empty() && (line[0] == '#' || line[0] == ';')) return s;
  size_t last = line.rfind(',');
  if (last == std::string::npos) return s;
  s.infos = line.substr(last + 1).substr(0, 48);
  std::string cut = line.substr(0, last);
  size_t qthComma = cut.rfind(',');
  if (qthComma == std::string::npos) {
    s.kind = StationLineKind::kOneComma;
    return s;
  }
  s.qth = cut.substr(qthComma + 1).substr(0, 36);
  std::string rest = UpcasedWithoutBlanks(cut);
  size_t comma = rest.find(',');
  s.record.Call = FitText(rest.substr(0, comma), 9);
  ReadStationFields(rest.substr(comma + 1), s.record);
  s.kind = StationLineKind::kStation;
  return s;
}

void ExpectSameEntry(const std::string& line, const StepByStepLine& expected, StationLineKind kind,
                     const ListedStation& entry);

void ExpectSameStation(const std::string& line) {
  StepByStepLine expected = ReadStepByStep(line);
  for (bool byFields : {false, true}) {
    ListedStation entry;
    StationLineKind kind =
        byFields ? ReadStationLineByFields(line, entry) : ReadStationLine(line, entry);
    ExpectSameEntry(line, expected, kind, entry);
  }
}

void ExpectSameEntry(const std::string& line, const StepByStepLine& expected, StationLineKind kind,
                     const ListedStation& entry) {
  ASSERT_EQ(kind, expected.kind) << line;
  if (kind != StationLineKind::kStation) return;
  uint8_t bytes[kStationRecordSize];
  EncodeStationRecord(expected.record, bytes);
  ASSERT_EQ(std::string(reinterpret_cast<const char*>(RecordBytes(entry.record)), sizeof bytes),
            std::string(reinterpret_cast<const char*>(bytes), sizeof bytes))
      << line;
  ASSERT_EQ(entry.qth, expected.qth) << line;
  ASSERT_EQ(entry.infos, expected.infos) << line;
}

TEST(ReadStationLineTest, TrickyLines) {
  const std::string lines[] = {
      "QQ0001   ,1,OK,2401,DI,FN,TN,  438.300,  9600,QQ1XY ,JN48QM,Ort 1,Knoten 1",
      " qq0a , 1 , ok , 2401 , di , fn , tn , 438.300 , 9600 , qq1xy , jn48qm ,  M\x81nchen Ost , "
      "Mehr Info ",
      "QQ0B,B,Infos",
      "QQ0C,2,T,2402,MB,BM,PC,439.100,1200,QQ2ZZ,JO62QM,f12,f13,Qth 14,Infos 15",
      "QQ0D,1,O,2401,DI,FN,TN,438.300,9600,QQ1XY,JN48QM," + std::string(40, 'q') + "," +
          std::string(60, 'i'),
      "QQ0E,1",  // one comma
      ",",
      ",,",
      "no comma at all",
      "# comment, with, commas",
      "; comment,,,",
      "QQ0F,300,W,24011,DX,FB,XX,1234567890,$7FFFFFFF,QQ1XYZW,JN48Q,a,b",
      "QQ0G,-1,i,99,d,t,b,-1.0,-$10,,JN48QMX,,",
      "QQ0H,+7,p,2,dz,tz,bz,1,$FFFFFFFF,A,JN48 QM,x,y",
      "q q 0 i,1 2,o k,2 4 0 1,d i,f n,t n,4 3 8 . 3,9 6 0 0,q q 1,j n 4 8 q m,Q,I",
      "VERYLONGCALLSIGN,1,OK,2401,DI,FN,TN,438.300,9600,QQ1XY,JN48QM,Q,I",
      "\x84\x94\x81,\x84,\x94,\x81\x81\x81\x81\x81,\xE1,\x82,\x8E,\x99\x9A,1,\x84\x84,"
      "\x94\x94\x94\x94\x94\x94,q,i",
      "QQ0J" + std::string(30, ' ') + ",1" + std::string(30, ' ') + ",OK,2401,DI,FN,TN,1,2,3,4,5,6",
      "QQ\0K,1,OK,2401,DI,FN,TN,438.300,9600,QQ1XY,JN48QM,Q,I"s,
      "QQ0L,1,OK,2401,DI,FN,TN,438.300,9600,QQ1XY,JN48QM,Q," + std::string(200, 'x'),
      std::string(254, ' ') + ",",
      std::string(255, ','),
  };
  for (const std::string& line : lines) ExpectSameStation(line);
}

TEST(ReadStationLineTest, RandomLines) {
  std::mt19937 random(2718);
  const std::vector<std::string> pieces = {
      ",",
      ",",
      ",",
      " ",
      "  ",
      "QQ0A",
      "qq1b",
      "1",
      "-1",
      "$7F",
      "+",
      "300",
      "OK",
      "o",
      "W",
      "i",
      "DI",
      "dx",
      "d",
      "FN",
      "tn",
      "BC",
      "b",
      "dw",
      "dp",
      "fb",
      "PC",
      "438.3",
      "JN48QM",
      "jn48q",
      "\x84",
      "\x94",
      "\x81",
      "\xE1",
      std::string(1, '\0'),
      "\t",
      std::string(20, ' '),
      std::string(18, 'k'),
      "Qth",
      "Infos",
  };
  for (int trial = 0; trial < 20000; ++trial) {
    std::string line;
    size_t length = random() % (trial % 10 == 0 ? 300 : 90);
    while (line.size() < length) line += pieces[random() % pieces.size()];
    if (line.size() > kMaxLineLength) line.resize(kMaxLineLength);
    ExpectSameStation(line);
    if (HasFatalFailure()) return;
  }
}

// The whole list through the reader, in the records form and in the packed form of the tables:
// the same stations, the same console output, the same end.
struct ListRun {
  StringSink out;
  std::vector<std::string> records;  // encoded, slots 1..StationCount
  int status = 0;
};

ListRun ReadList(const std::string& path, BuilderTables::Form form, int64_t budget) {
  ListRun run;
  DataFiles files;
  files.StationFileName = path;
  MemoryBudget memory(budget);
  BuilderTables t(files, memory, run.out);
  t.form = form;
  try {
    ReserveTables(t);
    SetSentinel(t);
    ReadStationList(t);
  } catch (const ProgramExit& e) {
    run.status = e.status;
  }
  for (int n = 1; n <= t.StationCount; ++n) {
    uint8_t bytes[kStationRecordSize];
    if (form == BuilderTables::Form::kPacked) {
      std::memcpy(bytes, RecordBytes(t.packedStations[static_cast<size_t>(n)]), sizeof bytes);
    } else {
      EncodeStationRecord(t.stations[static_cast<size_t>(n)], bytes);
    }
    run.records.emplace_back(reinterpret_cast<const char*>(bytes), sizeof bytes);
  }
  return run;
}

TEST(ReadStationListTest, BothFormsOfTheTablesReadTheSameStations) {
  std::mt19937 random(31);
  const std::vector<std::string> lines = {
      "QQ0001,1,OK,2401,DI,FN,TN,438.300,9600,QQ1XY,JN48QM,Ort,Info",
      " qq0002 , 2 , te , 2402 , mb , bm , pc , 439.1 , 1200 , qq2 , jo62qm , Qth , Infos ",
      "QQ0003,B,Infos",
      "QQ0000,1,OK",  // out of order
      "# comment, with commas",
      "no comma",
      "",
      std::string(300, 'x') + ",1,2",  // cut at 255 characters
  };
  const std::string ends[] = {"\r\n", "\r", "\n", "\n\r"};
  for (int trial = 0; trial < 60; ++trial) {
    std::string list;
    int count = static_cast<int>(random() % 400);
    for (int i = 0; i < count; ++i) list += lines[random() % lines.size()] + ends[random() % 4];
    if (trial % 3 == 0) list += "QQ9999,1,OK\x1AQQ9998,1,OK,2401\r\n";  // Ctrl-Z ends the list
    if (trial % 5 == 0) list += "QQ9997,1";                             // one comma, at the end
    test::TempDir dir;
    test::WriteFile(dir / "Hopwatch.STN", list);
    // 40000 bytes: 298 slots, so that "Zu viele Digis !" comes in long lists.
    int64_t budget = trial % 2 == 0 ? 40000 : 1000000;
    ListRun records = ReadList(dir / "Hopwatch.STN", BuilderTables::Form::kRecords, budget);
    ListRun packed = ReadList(dir / "Hopwatch.STN", BuilderTables::Form::kPacked, budget);
    ASSERT_EQ(packed.out.data, records.out.data) << "trial " << trial;
    ASSERT_EQ(packed.status, records.status) << "trial " << trial;
    ASSERT_EQ(packed.records, records.records) << "trial " << trial;
  }
}

}  // namespace
}  // namespace hop
