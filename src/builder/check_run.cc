#include "builder/check_run.h"

#include <cerrno>

#include "builder/check_lists.h"
#include "builder/data_dir_lock.h"
#include "builder/dry_run.h"
#include "builder/list_commit.h"
#include "builder/run_update.h"
#include "common/program_exit.h"
#include "common/text_reader.h"

namespace hop {
namespace {

// The lists as the next run sees them: a killed update run's commit record puts its new lists
// in place first. Says so in a note, and of a record that the next run only removes.
DataFiles ListsToRead(const DataFiles& files, FindingList& findings) {
  // A list the record does not name keeps its usual path, so a record with new links alone is
  // checked against the station list in place.
  DataFiles read = files;
  std::optional<PendingCommit> pending = FindPendingCommit(files);
  if (!pending) return read;
  Place at{kCommitFile, 1};
  if (!pending->valid) {
    findings.Note(at,
                  "ung\x81ltiger Commit-Eintrag: der n\x84"
                  "chste HOPBUILD-Lauf entfernt ihn "
                  "und setzt keine Liste ein");
    return read;
  }
  if (pending->lists.empty()) return read;
  std::string which;
  for (const PendingCommit::List& list : pending->lists) {
    bool stations = list.kind == ListKind::kStations;
    (stations ? read.StationFileName : read.LinkFileName) = list.path;
    if (!which.empty()) which += " und ";
    which += stations ? "die neue Stationsliste" : "die neue Linkliste";
  }
  findings.Note(at, "ein abgebrochener Update-Lauf hat " + which +
                        " noch nicht eingesetzt; gepr\x81"
                        "ft wird, was der n\x84"
                        "chste "
                        "HOPBUILD-Lauf einsetzt");
  return read;
}

// Something other than a regular file at the record's name stops every update run before it
// reads anything: in the dry run that is all there is to say; the build does not mind it.
bool CheckCommitRecordInTheWay(const DataFiles& files, bool dry, FindingList& findings) {
  std::optional<std::string> what = CommitRecordInTheWay(files);
  if (!what) return false;
  Place at{kCommitFile, 1};
  std::string text = *what + " und keine gew\x94hnliche Datei: ";
  if (!dry) {
    findings.Note(at, text + "ein Update-Lauf bricht ab, bevor er etwas liest");
    return false;
  }
  findings.Error(at, text + "der Update-Lauf bricht ab, bevor er etwas liest (Exit-Status " +
                         std::to_string(kCommitRecordInTheWayStatus) + ")");
  return true;
}

// The lists' check writes each finding as it comes, after the notes on the commit record
// (`early`). A list that cannot be opened ends it as it ends a build, before anything is
// written.
int CheckDataDirLists(const DataFiles& files, const DataFiles& read, const MemoryBudget& budget,
                      FindingList& early, OutputSink& out) {
  for (const std::string* list : {&read.StationFileName, &read.LinkFileName}) {
    TextFileReader reader;
    const std::string& name =
        list == &read.StationFileName ? files.StationFileName : files.LinkFileName;
    if (int err = reader.Open(*list); err != 0) ThrowRuntimeError(err, "open", name);
  }
  FindingList findings(early.names(), out);
  early.PassTo(findings);
  MemoryBudget tableBudget = budget;
  StringSink sink;
  BuilderTables t(files, tableBudget, sink);
  ListsModel m = CheckLists(t, {read.StationFileName, kStationFile, {}},
                            {read.LinkFileName, kLinkFile, {}}, findings);
  findings.Finish();
  out.Write(
      "Gepr\x81"
      "ft: " +
      files.StationFileName + " mit " + Counted(m.stationsTaken, "Eintrag", "Eintr\x84gen") + ", " +
      files.LinkFileName + " mit " + Counted(m.connectionsBound, "Link", "Links") + ": " +
      FindingCounts(findings) + ".\n");
  return findings.errors() > 0 ? 1 : 0;
}

}  // namespace

bool IsCheckCall(const BuilderArgs& args) {
  return !args.raw.empty() && args.raw[0] == kCheckOption;
}

int RunCheck(const BuilderArgs& args, const DataFiles& files, const MemoryBudget& budget,
             OutputSink& out, std::chrono::milliseconds lockWait) {
  if (args.raw.size() > 2) {
    out.Write("\nAufruf:\n");
    out.Write(
        "HOPBUILD --check            - pr\x81"
        "ft Hopwatch.STN und Hopwatch.LNK\n");
    out.Write("HOPBUILD --check UpdateFile - zeigt, was das Update-File bewirken w\x81rde\n");
    return EINVAL;
  }
  bool dry = args.raw.size() == 2;
  if (dry) RefuseDataFileAsUpdate(out, files, args.raw[1], args.text[1]);
  DataDirLock lock = LockDataDir(files.DataDir, out, lockWait);
  std::vector<std::string> names = {files.DataDir + std::string(kCommitRecordName),
                                    files.StationFileName, files.LinkFileName,
                                    dry ? args.text[1] : std::string()};
  FindingList findings(names);
  if (CheckCommitRecordInTheWay(files, dry, findings)) {
    findings.WriteTo(out);
    out.Write("Update-File " + args.text[1] +
              ": 0 Zeilen mit Wirkung, 0 ohne; der Update-Lauf bricht vor der ersten Zeile ab, "
              "keine Liste wird geschrieben: " +
              FindingCounts(findings) + ".\n");
    return 1;
  }
  DataFiles read = ListsToRead(files, findings);
  if (dry) return DryRun(files, read, args.raw[1], args.text[1], budget, findings, out);
  return CheckDataDirLists(files, read, budget, findings, out);
}

}  // namespace hop
