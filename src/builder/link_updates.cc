/*
 * Applies single update lines to the in-memory link table, where a connection is a pair of
 * directed records, one each way. A line is split into fields, its two calls become station
 * numbers, and a backward search finds the record to touch; the opposite direction is then found
 * by the same search with the ends swapped. Station number 0 means an unknown call and leaves the
 * table as it is. Removal only marks records, so slots and LinkCount stay put, while an addition
 * appends two slots.
 */
#include "builder/link_updates.h"

#include <cmath>
#include <optional>

#include "builder/fields.h"
#include "builder/read_link_list.h"
#include "builder/update_line.h"
#include "common/codes.h"
#include "common/cp437.h"
#include "common/numbers.h"
#include "common/program_exit.h"

namespace hop {
namespace {

// A rate entered as exactly this number is a marker: ChangeLink stores 9600 with status 4 instead.
constexpr double kWireBaud = 999999;

// The highest slot from LinkCount down to 1 leading from a to b, or 0.
int LastLink(const BuilderTables& t, int16_t a, int16_t b) {
  for (int p = t.LinkCount; p >= 1; --p) {
    const LinkRecord& link = t.links[static_cast<size_t>(p)];
    if (link.From == a && link.To == b) return p;
  }
  return 0;
}

uint8_t TypeOf(const BuilderTables& t, int16_t station) {
  return t.stations[static_cast<size_t>(station)].Type;
}

// Status letters of a change: O P T D W I; anything else keeps the old code.
void ChangeLinkStatus(std::string_view rest, uint8_t& status) {
  if (!rest.empty() && std::string_view("OPTDWI").find(rest[0]) != std::string_view::npos)
    status = LinkStatusFromLetters(rest);
}

}  // namespace

std::optional<double> ValidBaudNumber(std::string_view text) {
  std::optional<double> x = ParseDecimalNumber(text);
  if (!x || !std::isfinite(*x)) return std::nullopt;
  // The range test uses the whole part, so 2147483647.9 passes and the later cast to int32_t still
  // fits.
  double whole = std::trunc(*x);
  if (whole > 2147483647.0 || whole < -2147483648.0) return std::nullopt;
  return x;
}

namespace {

// The two calls of a "DL:" line: call B is the first 9 characters after the first comma, so
// that anything written after it falls into them.
LinkEnds RemovalEnds(const BuilderTables& t, const std::string& line) {
  std::string e = Upcased(RemoveBlanks(EntryText(line)));
  size_t comma = e.find(',');
  std::string callA = comma == std::string::npos ? std::string() : e.substr(0, comma);
  std::string callB = comma == std::string::npos ? std::string() : e.substr(comma + 1, 9);
  return {FindStationInTable(t, callA), FindStationInTable(t, callB)};
}

}  // namespace

LinkEnds LinkUpdateEnds(const BuilderTables& t, const std::string& line) {
  // Removal lines cut call B differently, so they need their own parser to name the same stations
  // as RemoveLink.
  if (!line.empty() && line[0] == 'D') return RemovalEnds(t, line);
  std::string rest = Upcased(RemoveBlanks(EntryText(line)));
  int16_t a = FindStationInTable(t, TakeField(rest));
  return {a, FindStationInTable(t, TakeField(rest))};
}

bool ChangeLink(BuilderTables& t, const std::string& line) {
  std::string rest = Upcased(RemoveBlanks(EntryText(line)));
  int16_t a = FindStationInTable(t, TakeField(rest));
  int16_t b = FindStationInTable(t, TakeField(rest));
  // Removed records have From 0, so a search with a = 0 could match one of them.
  if (a == 0 || b == 0) return false;
  int p = LastLink(t, a, b);
  if (p == 0) return false;
  LinkRecord& link = t.links[static_cast<size_t>(p)];
  link.ToType = TypeOf(t, b);
  ChangeLinkStatus(rest, link.Status);
  // The status was only peeked at; this drops its field so that the next one is the stand.
  TakeField(rest);
  if (std::string stand = TakeField(rest); !stand.empty()) link.Stand = FitText(stand, 4);
  std::optional<double> x = ValidBaudNumber(rest);
  if (x) link.Baud = static_cast<int32_t>(std::trunc(*x));
  // Compared before truncation, so 999999.5 is stored as plain 999999. The status set here
  // overrides the line's letter.
  if (x == kWireBaud) {
    link.Baud = 9600;
    link.Status = 4;
  }
  // For a self-link q equals p, and the record is simply written back onto itself.
  if (int q = LastLink(t, b, a); q != 0) {
    LinkRecord back = link;
    back.From = b;
    back.To = a;
    back.ToType = TypeOf(t, a);
    t.links[static_cast<size_t>(q)] = back;
  }
  return true;
}

void AddLink(BuilderTables& t, const std::string& line) {
  std::string rest = Upcased(EntryText(line));
  int n = t.LinkCount + 1;
  std::string callA = TakeField(rest);
  std::string callB = TakeField(rest);
  uint8_t status = LinkStatusFromLetters(rest);
  TakeField(rest);
  std::string stand = TakeField(rest);
  double x = ParseLinkBaud(rest);
  int16_t a = FindStationInTable(t, callA);
  int16_t b = FindStationInTable(t, callB);
  if (a == 0 || b == 0) return;
  // Checked before the slots are filled: with an odd MaxLinks slot n + 1 may lie beyond the table.
  if (n + 1 >= t.MaxLinks) {
    t.out.Write("\n\r Zu viele Links!\nUpdate abgeprochen - Prg braucht mehr Speicher!\n");
    throw ProgramExit{SlotExitStatus(n + 1), ""};
  }
  LinkRecord& link = t.links[static_cast<size_t>(n)];
  link = LinkRecord{};
  link.From = a;
  link.To = b;
  link.ToType = TypeOf(t, b);
  SetLinkValues(link, status, stand, x);
  LinkRecord& back = t.links[static_cast<size_t>(n + 1)];
  back = link;
  back.From = b;
  back.To = a;
  back.ToType = TypeOf(t, a);
  t.LinkCount = static_cast<int16_t>(n + 1);
}

void RemoveLink(BuilderTables& t, const std::string& line) {
  auto [a, b] = RemovalEnds(t, line);
  if (a == 0 || b == 0) return;
  int p = LastLink(t, a, b);
  if (p == 0) return;
  t.links[static_cast<size_t>(p)].From = 0;
  // Searched after the first mark: for a self-link stored twice, this finds the earlier record, so
  // both go.
  if (int q = LastLink(t, b, a); q != 0) t.links[static_cast<size_t>(q)].From = 0;
}

}  // namespace hop
