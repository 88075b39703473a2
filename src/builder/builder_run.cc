/*
 * Carries one hopbuild run from its arguments to its exit status. BuilderMain finds the data
 * files, hands a check call to RunCheck, and otherwise sets up the tables that RunBuilder fills
 * and the statistics read. The build stages share these tables and depend on their order. An early
 * end is thrown as ProgramExit and becomes a message and a status in BuilderMain, which skips the
 * statistics.
 */
#include "builder/builder_run.h"

#include "builder/check_lists.h"
#include "builder/check_run.h"
#include "builder/list_commit.h"
#include "builder/read_link_list.h"
#include "builder/read_station_list.h"
#include "builder/reserve_tables.h"
#include "builder/run_update.h"
#include "builder/sort_links.h"
#include "builder/write_fast_file.h"
#include "common/program_exit.h"

namespace hop {

// The literal is split after \x9a because a hex escape takes in the hex digits that follow it,
// here the "be" of "bersetzt"; \x81 needs no split, since "r" is not a hex digit.
std::string BuilderBanner() {
  return "HOPBUILD V" HOP_VERSION
         " - \x9a"
         "bersetzt Stations- und Linkliste f\x81r HOPWATCH";
}

void RunBuilder(BuilderTables& t, const BuilderArgs& args) {
  if (args.raw.size() >= 2) {
    t.out.Write("\nAufruf:\n");
    t.out.Write("HOPBUILD            - Erzeugt HOPWATCH.FST aus\n");
    t.out.Write("                     Hopwatch.STN und Hopwatch.LNK\n");
    t.out.Write("HOPBUILD UpdateFile - Verarbeitet Update-File und schreibt\n");
    t.out.Write("                     Hopwatch.STN und Hopwatch.LNK neu\n");
    throw ProgramExit{0, ""};
  }
  if (args.raw.size() == 1) RefuseDataFileAsUpdate(t.out, t.files, args.raw[0], args.text[0]);
  // Taken only now: a run that prints its usage text touches nothing, and the wait line of a run
  // that has to wait stands under the banner.
  DataDirLock lock = LockDataDir(t.files.DataDir, t.out, t.lockWait);
  // Only a run that holds the lock tidies the directory; a run without it still goes on.
  if (lock.held()) TidyDataDir(t.files);
  if (args.raw.size() == 1) RefuseCommitRecordInTheWay(t.out, t.files);
  t.form = args.raw.size() == 1 ? BuilderTables::Form::kRecords : BuilderTables::Form::kPacked;
  ReserveTables(t);
  SetSentinel(t);
  if (args.raw.size() == 1) {
    RunUpdate(t, args.raw[0], args.text[0]);
  } else {
    WriteStageLine(t.out, "Digipeater laden ");
    ReadStationList(t);
    // The stations must be read by now: the switch gives back the memory of the texts and reserves
    // the link slots from what is then free (MaxLinks 853 with a budget of 32000).
    SwitchToLinkTable(t);
    WriteStageLine(t.out, "Linktabelle aufbauen ");
    ReadLinkList(t);
    WriteStageLine(t.out, "Linktabelle sortieren");
    // The sort keys are station numbers, hence the range 1 to StationCount.
    SortLinks(t, 1, t.LinkCount, 1, t.StationCount);
    WriteStageLine(t.out, "Datentabelle speichern ");
    WriteFastFile(t);
  }
  t.out.Write("\n");
}

void ShowBuilderStatistics(BuilderTables& t) {
  t.out.Write("\nAnzahl der Eintr\x84ge: " + std::to_string(t.StationCount) +
              " (max: " + std::to_string(t.MaxStations) + ") - Anzahl der Links: " +
              std::to_string(t.LinkCount) + " (max: " + std::to_string(t.MaxLinks) + ")\n");
  t.out.Write("Freier Speicher: noch " + std::to_string(t.budget.LargestFreeBlock()) + " Bytes \n");
  t.out.Write("\n");
}

void WarnAboutViewerCapacity(BuilderTables& t) {
  if (t.StationCount <= kViewerStations && t.LinkCount <= kViewerLinkRecords) return;
  t.out.Write(
      "Warnung: HOPWATCH l\x84"
      "dt h\x94"
      "chstens " +
      std::to_string(kViewerStations) + " Eintr\x84ge und " + std::to_string(kViewerLinkRecords) +
      " Links - diese Daten haben " + std::to_string(t.StationCount) + " Eintr\x84ge und " +
      std::to_string(t.LinkCount) + " Links.\n");
}

int BuilderMain(const BuilderArgs& args, const DataDirPlaces& places, MemoryBudget& budget,
                OutputSink& out, std::chrono::milliseconds lockWait) {
  try {
    DataFiles files = FindDataFiles(places);
    if (IsCheckCall(args)) return RunCheck(args, files, budget, out, lockWait);
    // The check call has to be decided before this, because files is moved into the tables.
    BuilderTables t(std::move(files), budget, out);
    t.lockWait = lockWait;
    out.Write("\n" + BuilderBanner() + "\n");
    RunBuilder(t, args);
    ShowBuilderStatistics(t);
    if (args.raw.empty()) WarnAboutViewerCapacity(t);
    out.Write("\n");
    // Not 0 if an update run could not write a list, even though it went on to the statistics.
    return t.listWriteStatus;
  } catch (const ProgramExit& e) {
    if (!e.message.empty()) out.Write(e.message + "\n");
    return e.status;
  }
}

}  // namespace hop
