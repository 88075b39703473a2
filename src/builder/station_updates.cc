#include "builder/station_updates.h"

#include "builder/fields.h"
#include "builder/read_station_list.h"
#include "builder/update_line.h"
#include "common/codes.h"
#include "common/cp437.h"
#include "common/numbers.h"
#include "common/program_exit.h"

namespace hop {
namespace {

// An entry text split like a station line: the two free texts from the end, the rest (the
// front, with the Qth text still at its end) upper-cased and without blanks.
struct StationEntry {
  std::string rest;
  std::string qth;
  std::string infos;
};

// False when the entry text holds fewer than two commas.
bool SplitStationEntry(std::string e, StationEntry& entry) {
  size_t last = e.rfind(',');
  if (last == std::string::npos) return false;
  entry.infos = e.substr(last + 1);
  e.erase(last);
  size_t qthComma = e.rfind(',');
  if (qthComma == std::string::npos) return false;
  entry.qth = e.substr(qthComma + 1);
  entry.rest = RemoveBlanks(Upcased(e));
  return true;
}

std::string LocatorFromField(const std::string& field) {
  return field.size() >= 6 ? field.substr(0, 6) : std::string(6, ' ');
}

// Field 11 of a blank-free rest whose field 1 is already removed.
std::string EleventhField(std::string rest) {
  for (int i = 2; i <= 10; ++i) TakeField(rest);
  return TakeField(rest);
}

// Status letters of a change: O P T D I; anything else keeps the old code.
void ChangeStatus(std::string_view rest, uint8_t& status) {
  uint8_t code = StationStatusFromLetters(rest);
  if (code != 6) status = code;
}

// Type letters of a change: D with its second letter always decides (DI, DX, else 15); other
// letters of the table decide; anything else keeps the old code.
void ChangeType(std::string_view rest, uint8_t& type) {
  uint8_t code = TypeFromLetters(rest);
  if (code != 15 || (!rest.empty() && rest[0] == 'D')) type = code;
}

void ChangeFields(std::string rest, StationRecord& r) {
  ChangeStatus(rest, r.Status);
  TakeField(rest);
  if (std::string f = TakeField(rest); !f.empty()) r.Stand = FitText(f, 4);
  ChangeType(rest, r.Type);
  TakeField(rest);
  r.Software = SoftwareFromLetters(rest);
  TakeField(rest);
  r.Hardware = HardwareFromLetters(rest);
  TakeField(rest);
  if (std::string f = TakeField(rest); !f.empty()) r.UserQrg = RightAlignText(f, 9);
  if (std::string f = TakeField(rest); !f.empty()) r.Baud = ParseWholeNumber(f).value_or(1200);
  if (std::string f = TakeField(rest); !f.empty()) r.SysOp = FitText(f, 6);
  if (std::string f = TakeField(rest); !f.empty()) r.Locator = LocatorFromField(f);
}

// The call of a "DS:" line: a comma and the one character after it are dropped.
std::string RemovalCall(const std::string& line) {
  std::string e = Upcased(RemoveBlanks(EntryText(line)));
  if (size_t comma = e.find(','); comma != std::string::npos) e.erase(comma, 2);
  if (e.size() < 9) e.resize(9, ' ');
  return e;
}

}  // namespace

std::string StationUpdateCall(const std::string& line) {
  if (!line.empty() && line[0] == 'D') return RemovalCall(line);
  StationEntry entry;
  if (!SplitStationEntry(EntryText(line), entry)) return "";
  return FitText(TakeField(entry.rest), 9);
}

bool ChangeStation(BuilderTables& t, const std::string& line) {
  StationEntry entry;
  if (!SplitStationEntry(EntryText(line), entry)) return false;
  std::string& rest = entry.rest;
  std::string call = FitText(TakeField(rest), 9);
  int p = t.StationCount;
  while (p >= 1 && t.stations[static_cast<size_t>(p)].Call != call) --p;
  if (p < 1) return false;
  std::optional<int32_t> k = ParseWholeNumber(TakeField(rest));
  if (!k) return false;
  p += static_cast<int16_t>(*k);
  if (p < 1 || p > t.StationCount || t.stations[static_cast<size_t>(p)].Call != call) return false;
  StationTexts& texts = t.texts[static_cast<size_t>(p)];
  if (!entry.qth.empty()) texts.Qth = entry.qth.substr(0, 36);
  if (!entry.infos.empty()) texts.Infos = entry.infos.substr(0, 48);
  ChangeFields(rest, t.stations[static_cast<size_t>(p)]);
  return true;
}

void AddStation(BuilderTables& t, const std::string& line) {
  StationEntry entry;
  if (!SplitStationEntry(EntryText(line), entry)) return;
  int n = t.StationCount + 1;
  std::string& rest = entry.rest;
  StationRecord& record = t.stations[static_cast<size_t>(n)];
  record = StationRecord{};
  record.Call = FitText(TakeField(rest), 9);
  ReadStationFields(rest, record);
  record.Locator = LocatorFromField(EleventhField(rest));
  t.texts[static_cast<size_t>(n)] =
      StationTexts{(entry.qth + " ").substr(0, 36), (entry.infos + " ").substr(0, 48)};
  if (n >= t.MaxStations) StopForFullStationTable(t, n);
  t.StationCount = static_cast<int16_t>(n);
}

void StopForFullStationTable(BuilderTables& t, int n) {
  t.out.Write("\n\rZu viele Digis!\nUpdate abgebrochen!\n");
  throw ProgramExit{SlotExitStatus(n), ""};
}

void RemoveStations(BuilderTables& t, const std::string& line) {
  const std::string e = RemovalCall(line);
  for (int i = 1; i <= t.StationCount; ++i) {
    std::string& call = t.stations[static_cast<size_t>(i)].Call;
    if (call == e) call.clear();
  }
}

}  // namespace hop
