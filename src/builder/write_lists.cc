/*
 * Turns the station and link tables into list text and hands it to a ListCommit. Each list is
 * built whole in memory and staged; CommitLists has to come after both, as it puts the staged
 * lists in place. A failure prints its message and leaves an error number in listWriteStatus, and
 * control returns to the caller.
 */
#include "builder/write_lists.h"

#include "common/codes.h"
#include "common/cp437.h"
#include "common/utf8_line.h"

namespace hop {
namespace {

constexpr std::string_view kStationWriteFailure = "Schreibfehler: DIGISTN.TXT\n";
constexpr std::string_view kLinkWriteFailure = "Schreibfehler: DIGILNK.TXT\n";

// The message of a list that could not be written; the first failure sets the run's status.
void ReportListWriteFailure(BuilderTables& t, int err, std::string_view message) {
  t.out.Write(message);
  if (t.listWriteStatus == 0) t.listWriteStatus = err;
}

// A code text is written with a comma right behind it.
void AppendCode(std::string& line, std::string_view code) {
  line += code;
  line += ',';
}

}  // namespace

// ReadWrittenStationLine matches this form by position, so Call must arrive 9 characters wide,
// Stand 4, UserQrg 9, SysOp and Locator 6. Only the baud rate is padded here: 9600 gets two blanks
// in front.
std::string StationLine(const StationRecord& r, const StationTexts& texts) {
  std::string line = r.Call + "," + std::to_string(r.EntryNo) + ",";
  AppendCode(line, StatusWritten(r.Status));
  line += r.Stand + ",";
  AppendCode(line, TypeWritten(r.Type));
  AppendCode(line, SoftwareWritten(r.Software));
  AppendCode(line, HardwareWritten(r.Hardware));
  line += r.UserQrg + "," + RightAlignNumber(r.Baud, 6) + "," + r.SysOp + "," + r.Locator + ",";
  line += texts.Qth + "," + texts.Infos;
  return line;
}

std::string StationListText(const BuilderTables& t) {
  std::string content;
  for (int i = 1; i <= t.StationCount; ++i) {
    const StationRecord& r = t.stations[static_cast<size_t>(i)];
    if (r.Call.empty() || r.Call == "?") continue;
    content += LineThatReadsBack(StationLine(r, t.texts[static_cast<size_t>(i)])) + "\r\n";
  }
  return content;
}

std::string LinkListText(const BuilderTables& t) {
  std::string content;
  for (int i = 1; i <= t.LinkCount; ++i) {
    const LinkRecord& link = t.links[static_cast<size_t>(i)];
    // These tests also guard the indexing below. With slots 3 and 7 joined, 3 to 7 is written and
    // 7 to 3 skipped. To needs no lower check, being greater than a From of at least 1.
    if (link.From <= 0 || link.From > t.StationCount || link.From >= link.To) continue;
    if (link.To > t.StationCount) continue;
    std::string line = t.stations[static_cast<size_t>(link.From)].Call + "," +
                       t.stations[static_cast<size_t>(link.To)].Call + ",";
    AppendCode(line, StatusWritten(link.Status));
    line += link.Stand + "," + RightAlignNumber(link.Baud, 6);
    content += LineThatReadsBack(line) + "\r\n";
  }
  return content;
}

void WriteStationList(BuilderTables& t, ListCommit& commit) {
  if (int err = commit.Stage(ListKind::kStations, StationListText(t)); err != 0)
    ReportListWriteFailure(t, err, kStationWriteFailure);
}

void WriteLinkList(BuilderTables& t, ListCommit& commit) {
  if (int err = commit.Stage(ListKind::kLinks, LinkListText(t)); err != 0)
    ReportListWriteFailure(t, err, kLinkWriteFailure);
}

void CommitLists(BuilderTables& t, ListCommit& commit) {
  ListCommit::Result renamed = commit.Commit();
  // Stations are checked first, so if both renames fail, their error number is the one kept.
  if (renamed.stations != 0) ReportListWriteFailure(t, renamed.stations, kStationWriteFailure);
  if (renamed.links != 0) ReportListWriteFailure(t, renamed.links, kLinkWriteFailure);
}

}  // namespace hop
