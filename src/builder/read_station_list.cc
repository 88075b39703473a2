/*
 * Turns the station list into station records, one for each line with a comma that is not a
 * comment, from slot 1 upwards. A line is split from its end: the last two fields stay raw as
 * texts, and the part before the last comma is upper-cased and stripped of blanks. From that, the
 * call is taken first, then the other fields strictly from left to right.
 */
#include "builder/read_station_list.h"

#include "builder/fields.h"
#include "common/codes.h"
#include "common/cp437.h"
#include "common/find_station.h"
#include "common/numbers.h"
#include "common/program_exit.h"
#include "common/text_reader.h"

namespace hop {
namespace {

bool IsComment(const std::string& line) {
  return !line.empty() && (line[0] == '#' || line[0] == ';');
}

}  // namespace

namespace {

void ReadFields(std::string_view rest, StationRecord& r) {
  // Only the low 8 bits are kept, so 300 becomes 44; a field that is no number gives 0.
  r.EntryNo = static_cast<uint8_t>(ParseWholeNumber(TakeField(rest)).value_or(0) & 0xFF);
  // The letter decoders only look at the front of rest; the TakeField after each moves on to the
  // next field.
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
  // A locator of any other length becomes six blanks, so the field is six characters long either
  // way.
  if (locator.size() == 6)
    r.Locator.assign(locator);
  else
    r.Locator.assign(6, ' ');
}

}  // namespace

void ReadStationFields(std::string rest, StationRecord& r) { ReadFields(rest, r); }

void ReadStationList(BuilderTables& t) {
  TextFileReader reader;
  if (int err = reader.Open(t.files.StationFileName); err != 0)
    ThrowRuntimeError(err, "open", t.files.StationFileName);
  int r = 1;
  std::string reference;
  std::string line, cleaned;  // used again for every line
  while (true) {
    reader.ReadLine(line);
    while (IsComment(line) && !reader.AtEnd()) reader.ReadLine(line);
    // Tested again because the skipping stops at the end of the file even on a comment.
    if (!IsComment(line) && line.find(',') != std::string::npos) {
      size_t last = line.rfind(',');
      std::string_view infos = std::string_view(line).substr(last + 1);
      std::string_view cut = std::string_view(line).substr(0, last);
      size_t qthComma = cut.rfind(',');
      if (qthComma == std::string::npos) {
        t.out.Write("\n\n\r\x07 Keine Leerzeilen in Hopwatch.STN erlaubt!\n\n");
        throw ProgramExit{SlotExitStatus(r), ""};
      }
      std::string_view qth = cut.substr(qthComma + 1);
      UpcaseWithoutBlanks(cut, cleaned);
      std::string_view rest = cleaned;
      // Every field of the record is set below.
      StationRecord& record = t.stations[static_cast<size_t>(r)];
      // A comma is certain here, as cut holds at least the one at qthComma.
      size_t comma = rest.find(',');
      AssignFitted(record.Call, rest.substr(0, comma), 9);
      rest.remove_prefix(comma + 1);
      // A call out of order is stored all the same but leaves reference alone: after B, A and C
      // only A is warned about.
      if (CompareText(record.Call, reference) < 0) {
        t.out.Write("\n\rWarnung: Station " + record.Call + "\n");
        t.out.Write("         nicht in alphabetischer Reihenfolge !!!\n");
      } else {
        reference = record.Call;
      }
      ReadFields(rest, record);
      if (t.keepTexts) {
        StationTexts& texts = t.texts[static_cast<size_t>(r)];
        texts.Qth.assign(qth.substr(0, 36));
        texts.Infos.assign(infos.substr(0, 48));
      }
      ++r;
      // A full table ends the reading, not the run: with MaxStations 5, slots 1 to 4 are kept.
      if (r >= t.MaxStations) t.out.Write("\n\rZu viele Digis !\n");
      if (r % 100 == 0) t.out.Write(".");
    }
    if (reader.AtEnd() || r >= t.MaxStations) break;
  }
  t.StationCount = static_cast<int16_t>(r - 1);
  reader.Close();
}

}  // namespace hop
