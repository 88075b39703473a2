// The findings of a station line: its call, its number of fields, and every field that does not
// go in as written (entry number, codes, date, frequency, baud rate, sysop, locator, free texts).
#include <algorithm>
#include <optional>

#include "builder/fields.h"
#include "builder/list_check.h"
#include "builder/read_station_list.h"
#include "common/numbers.h"

namespace hop {
namespace {

// A plain range test takes negative char values too, which std::isdigit must not be given, and it
// can be handed to std::all_of as it is.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A Maidenhead locator of six characters, upper case already: letters A to R, digits, letters
// A to X.
bool IsLocator(std::string_view f) {
  auto in = [](char c, char first, char last) { return c >= first && c <= last; };
  // The length is tested first because the indexing relies on it. JO40AA passes, JO40YA fails as Y
  // lies beyond X.
  return f.size() == 6 && in(f[0], 'A', 'R') && in(f[1], 'A', 'R') && IsDigit(f[2]) &&
         IsDigit(f[3]) && in(f[4], 'A', 'X') && in(f[5], 'A', 'X');
}

}  // namespace

// YYMM with a month of 01 to 12.
bool IsDate(std::string_view f) {
  // An empty field fails here on its length, so callers that allow one must test for it first.
  if (f.size() != 4 || !std::all_of(f.begin(), f.end(), IsDigit)) return false;
  int month = (f[2] - '0') * 10 + (f[3] - '0');
  // 2412 gives month 12 and passes, 2413 gives 13 and fails. The year may be any two digits.
  return month >= 1 && month <= 12;
}

// Splits the line twice: QTH and infos from the right out of the raw text, the call and the other
// fields from the left out of the cleaned copy. The record is filled before the fields are judged,
// because several findings compare a field with what was read from it.
void ListCheck::StationLine(const std::string& line, int lineNo, Place at) {
  size_t last = line.rfind(',');
  std::string_view infos = std::string_view(line).substr(last + 1);
  std::string_view cut = std::string_view(line).substr(0, last);
  size_t qthComma = cut.rfind(',');
  if (qthComma == std::string_view::npos) {
    // Beyond a full table the build reads no more lines, and this one stops nothing.
    if (m_.stationsTaken + 1 < t_.MaxStations) {
      f_->Error(at,
                "Zeile mit nur einem Komma: HOPBUILD bricht hier ab (\"Keine Leerzeilen in "
                "Hopwatch.STN erlaubt!\")");
      m_.buildStops = true;
    } else {
      f_->Error(at, "Zeile mit nur einem Komma: keine Station");
    }
    // Returning before the counters are touched keeps this line out of both stationLines and
    // stationsTaken.
    return;
  }
  std::string_view qth = cut.substr(qthComma + 1);
  UpcaseWithoutBlanks(cut, cleaned_);
  std::string_view rest = cleaned_;
  // The cut text still ends in a comma and the QTH, so a comma is found here and remove_prefix
  // stays in range. Both call and rest point into cleaned_, which must not change while they are
  // in use.
  size_t comma = rest.find(',');
  std::string_view call = rest.substr(0, comma);
  rest.remove_prefix(comma + 1);
  ++m_.stationLines;
  // Slots count from 1, so a MaxStations of 5 takes 4 entries. A line beyond that is read into
  // beyondRecord_, and its fields are still checked.
  bool taken = m_.stationsTaken + 1 < t_.MaxStations;
  StationRecord& r = taken ? t_.stations[static_cast<size_t>(m_.stationsTaken + 1)] : beyondRecord_;
  AssignFitted(r.Call, call, 9);
  ReadStationFields(std::string(rest), r);
  if (taken) {
    ++m_.stationsTaken;
    m_.stationLine.push_back(lineNo);
    // Equality, not greater than, so that the limit is reported once and not again for each later
    // entry.
    if (m_.stationsTaken == kViewerStations + 1)
      f_->Error(at, "Eintrag " + std::to_string(kViewerStations + 1) +
                        ": hopwatch l\x84"
                        "dt h\x94"
                        "chstens " +
                        std::to_string(kViewerStations) + " Eintr\x84ge und " +
                        std::to_string(kViewerLinkRecords) + " Link-Datens\x84tze (" +
                        std::to_string(kViewerLinkRecords / 2) + " Links)");
  } else {
    if (firstBeyondLine_ == 0) firstBeyondLine_ = lineNo;
    CallKey key = KeyOf(r.Call);
    // The set stops growing at kRememberedCalls. Once beyondForgotten_ is set, a call's absence
    // from the set no longer proves that no line beyond the table has it.
    if (beyondCalls_.size() < kRememberedCalls)
      beyondCalls_.insert(key);
    else if (!beyondCalls_.count(key))
      beyondForgotten_ = true;
  }
  if (IsCommentAfterBlanks(line)) return;  // said already; its fields are no station's
  if (call.empty()) {
    f_->Error(at, "Rufzeichen fehlt");
  } else {
    if (call.size() > 9)
      f_->Error(at, "Rufzeichen " + Quoted(call) + " l\x84nger als 9 Zeichen: gelesen als " +
                        Quoted(r.Call));
    // Compared with the raw line, so lower case, leading blanks or missing padding show up:
    // "QQ0AA,1,OK" has "QQ0AA,1,O" in its first nine columns, not "QQ0AA    ".
    if (std::string_view(line).substr(0, 9) != r.Call)
      f_->Error(at, "Rufzeichen nicht in Spalte 1 bis 9 wie " + Quoted(r.Call) +
                        ": hopwatch findet QTH und Infos nicht in dieser Zeile");
  }
  int fields = FieldCount(line);
  // The call, the ten fields taken in StationFields, QTH and infos make 13. With another count the
  // fields may be shifted, and findings on them would mislead.
  if (fields != 13) {
    f_->Error(at, "Stationszeile mit " + std::to_string(fields) +
                      " statt 13 Feldern: QTH und Infos sind die beiden letzten, die Felder davor "
                      "werden von vorn gelesen");
    return;
  }
  StationFields(rest, r, qth, infos, at);
}

void ListCheck::StationFields(std::string_view rest, const StationRecord& r, std::string_view qth,
                              std::string_view infos, Place at) {
  // The declarators are initialised from left to right and each call takes the next field off
  // rest, so their order must stay that of the line.
  std::string_view entry = TakeField(rest), status = TakeField(rest), stand = TakeField(rest),
                   type = TakeField(rest), software = TakeField(rest), hardware = TakeField(rest),
                   qrg = TakeField(rest), baud = TakeField(rest), sysop = TakeField(rest),
                   locator = TakeField(rest);
  if (!entry.empty()) {
    std::optional<int32_t> n = ParseWholeNumber(entry);
    if (!n)
      f_->Error(at, "Eintragsnummer " + Quoted(entry) + " ist keine ganze Zahl: gelesen als 0");
    else if (*n < 0 || *n > 255)
      f_->Error(at, "Eintragsnummer " + Quoted(entry) + " nicht zwischen 0 und 255: gelesen als " +
                        std::to_string(r.EntryNo));
  }
  // The record is asked, not a list of codes kept here, so the check follows what
  // ReadStationFields accepts. This number and those for type, software and hardware below must
  // match its values for an unknown code.
  if (!status.empty() && r.Status == 6) {
    std::string text = "unbekannter Status " + Quoted(status) + ": gelesen als keine Angabe";
    if (status[0] == 'W') text += " (W, per Draht, gilt nur f\x81r Links)";
    f_->Error(at, text);
  }
  if (!stand.empty() && !IsDate(stand))
    f_->Error(at, "Stand " + Quoted(stand) + " ist kein Datum JJMM mit einem Monat 01 bis 12");
  if (!type.empty() && r.Type == 15)
    f_->Error(at, "unbekannter Typ " + Quoted(type) + ": gelesen als Unbekannt");
  if (!software.empty() && r.Software == 17)
    f_->Error(at, "unbekannte Software " + Quoted(software) + ": gelesen als unbekannt");
  if (!hardware.empty() && r.Hardware == 8)
    f_->Error(at, "unbekannte Hardware " + Quoted(hardware) + ": gelesen als unbekannt");
  if (!qrg.empty()) {
    // Length matters only for a valid number, so a frequency gets at most one finding.
    if (!ParseDecimalNumber(qrg))
      f_->Error(at, "Frequenz " + Quoted(qrg) + " ist keine Zahl");
    else if (qrg.size() > 9)
      f_->Error(at, "Frequenz " + Quoted(qrg) + " l\x84nger als 9 Zeichen: gelesen als " +
                        Quoted(r.UserQrg));
  }
  if (!baud.empty() && !ParseWholeNumber(baud))
    f_->Error(at, "Baudrate " + Quoted(baud) + " ist keine ganze Zahl: gelesen als 1200");
  if (sysop.size() > 6)
    f_->Error(
        at, "Sysop " + Quoted(sysop) + " l\x84nger als 6 Zeichen: gelesen als " + Quoted(r.SysOp));
  if (!locator.empty()) {
    if (locator.size() != 6)
      f_->Error(at, "Locator " + Quoted(locator) + " hat nicht 6 Zeichen: er gilt als keiner");
    else if (!IsLocator(locator))
      f_->Error(at, "Locator " + Quoted(locator) +
                        " ist kein Locator (Buchstaben A bis R, Ziffern, Buchstaben A bis X)");
  }
  // Notes, not errors: they leave the exit status of a check at 0. Exactly 36 characters still
  // pass.
  if (qth.size() > 36)
    f_->Note(at, "QTH l\x84nger als 36 Zeichen: ein Update-Lauf k\x81rzt ihn auf " +
                     Quoted(qth.substr(0, 36)));
  if (infos.size() > 48)
    f_->Note(at, "Infos l\x84nger als 48 Zeichen: ein Update-Lauf k\x81rzt sie auf " +
                     Quoted(infos.substr(0, 48)));
}

}  // namespace hop
