#include "builder/read_station_list.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "builder/fields.h"
#include "builder/line_fields.h"
#include "builder/written_lines.h"
#include "common/codes.h"
#include "common/cp437.h"
#include "common/find_station.h"
#include "common/numbers.h"
#include "common/program_exit.h"
#include "common/text_reader.h"

namespace hop {
namespace {

bool IsComment(std::string_view line) {
  return !line.empty() && (line[0] == '#' || line[0] == ';');
}

// CompareText(a, b) < 0 for two calls of 9 characters: their bytes compared as numbers, the
// first eight as one.
bool CallBefore(const char (&a)[9], const char (&b)[9]) {
  uint64_t x, y;
  std::memcpy(&x, a, 8);
  std::memcpy(&y, b, 8);
  if constexpr (std::endian::native == std::endian::little) {
    x = __builtin_bswap64(x);
    y = __builtin_bswap64(y);
  }
  if (x != y) return x < y;
  return static_cast<unsigned char>(a[8]) < static_cast<unsigned char>(b[8]);
}

void ReadFields(std::string_view rest, StationRecord& r) {
  r.EntryNo = static_cast<uint8_t>(ParseWholeNumber(TakeField(rest)).value_or(0) & 0xFF);
  r.Status = StationStatusFromLetters(rest);
  TakeField(rest);
  AssignFitted(r.Stand, TakeField(rest), 4);
  r.Type = TypeFromLetters(rest);
  TakeField(rest);
  r.Software = SoftwareFromLetters(rest);
  TakeField(rest);
  r.Hardware = HardwareFromLetters(rest);
  TakeField(rest);
  AssignRightAligned(r.UserQrg, TakeField(rest), 9);
  r.Baud = ParseWholeNumber(TakeField(rest)).value_or(1200);
  AssignFitted(r.SysOp, TakeField(rest), 6);
  std::string_view locator = TakeField(rest);
  if (locator.size() == 6)
    r.Locator.assign(locator);
  else
    r.Locator.assign(6, ' ');
}

// Fields 2 to 11 as ReadFields takes them from the cleaned rest.
void ReadPackedFields(LineFields& fields, PackedStationRecord& r) {
  char letters[2];
  char cleaned[kMaxLineLength];
  r.EntryNo = static_cast<uint8_t>(ParseWholeNumber(fields.Take(cleaned)).value_or(0) & 0xFF);
  r.Status = StationStatusFromLetters(fields.TakeLetters(letters));
  r.StandLength = sizeof r.Stand;
  PutFitted(fields.Take(cleaned), r.Stand);
  r.Type = TypeFromLetters(fields.TakeLetters(letters));
  r.Software = SoftwareFromLetters(fields.TakeLetters(letters));
  r.Hardware = HardwareFromLetters(fields.TakeLetters(letters));
  // The frequency right-aligned: blanks in front, or its first 9 characters.
  std::string_view qrg = fields.Take(cleaned);
  r.UserQrgLength = sizeof r.UserQrg;
  size_t blanks = qrg.size() < sizeof r.UserQrg ? sizeof r.UserQrg - qrg.size() : 0;
  std::memset(r.UserQrg, ' ', blanks);
  if (!qrg.empty()) std::memcpy(r.UserQrg + blanks, qrg.data(), sizeof r.UserQrg - blanks);
  EncodeInt32(ParseWholeNumber(fields.Take(cleaned)).value_or(1200), r.Baud);
  r.SysOpLength = sizeof r.SysOp;
  PutFitted(fields.Take(cleaned), r.SysOp);
  // The locator only when it has exactly 6 characters.
  std::string_view locator = fields.Take(cleaned);
  r.LocatorLength = sizeof r.Locator;
  PutFitted(locator.size() == sizeof r.Locator ? locator : std::string_view(), r.Locator);
}

}  // namespace

void ReadStationFields(std::string rest, StationRecord& r) { ReadFields(rest, r); }

StationLineKind ReadStationLine(std::string_view line, ListedStation& entry) {
  if (IsComment(line)) return StationLineKind::kSkipped;
  if (ReadWrittenStationLine(line, entry)) return StationLineKind::kStation;
  return ReadStationLineByFields(line, entry);
}

StationLineKind ReadStationLineByFields(std::string_view line, ListedStation& entry) {
  if (IsComment(line)) return StationLineKind::kSkipped;
  LineFields fields(line);
  size_t last = fields.LastComma();
  if (last == std::string_view::npos) return StationLineKind::kSkipped;
  // The text after the last comma is Infos; the line is cut before that comma.
  fields.CutAt(last);
  size_t qthComma = fields.LastComma();
  if (qthComma == std::string_view::npos) return StationLineKind::kOneComma;
  entry.infos = line.substr(last + 1, 48);
  // The Qth text stays at the end of the cut line, where the fields below may still see it.
  entry.qth = line.substr(qthComma + 1, last - qthComma - 1).substr(0, 36);
  PackedStationRecord& r = entry.record;
  char cleaned[kMaxLineLength];
  r.CallLength = sizeof r.Call;
  PutFitted(fields.Take(cleaned), r.Call);
  ReadPackedFields(fields, r);
  return StationLineKind::kStation;
}

void ReadStationList(BuilderTables& t) {
  TextFileReader reader;
  if (int err = reader.Open(t.files.StationFileName); err != 0)
    ThrowRuntimeError(err, "open", t.files.StationFileName);
  int r = 1;
  // The greatest call so far; a call of the list has 9 characters, and none is less than the
  // empty text that the reference call is at first.
  char reference[9];
  bool anyReference = false;
  ListedStation entry;
  while (true) {
    std::string_view line = reader.ReadLineView();
    while (IsComment(line) && !reader.AtEnd()) line = reader.ReadLineView();
    StationLineKind kind = ReadStationLine(line, entry);
    if (kind == StationLineKind::kOneComma) {
      t.out.Write("\n\n\r\x07 Keine Leerzeilen in Hopwatch.STN erlaubt!\n\n");
      throw ProgramExit{SlotExitStatus(r), ""};
    }
    if (kind == StationLineKind::kStation) {
      std::string_view call(entry.record.Call, sizeof entry.record.Call);
      if (anyReference && CallBefore(entry.record.Call, reference)) {
        t.out.Write("\n\rWarnung: Station ");
        t.out.Write(call);
        t.out.Write("\n         nicht in alphabetischer Reihenfolge !!!\n");
      } else {
        std::memcpy(reference, entry.record.Call, sizeof reference);
        anyReference = true;
      }
      StoreStation(t, r, entry.record, entry.qth, entry.infos);
      ++r;
      if (r >= t.MaxStations) t.out.Write("\n\rZu viele Digis !\n");
      if (r % 100 == 0) t.out.Write(".");
    }
    if (reader.AtEnd() || r >= t.MaxStations) break;
  }
  t.StationCount = static_cast<int16_t>(r - 1);
  reader.Close();
}

}  // namespace hop
