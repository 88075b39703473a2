/*
 * Carries out an update run on tables in memory and reports what would come of it. Run models the
 * lists as they are, lets the station pass and then the link pass work through the update file
 * while StationAfter and LinkAfter compare the tables line by line, and last checks the resulting
 * lists. stationFrom_ and linkFrom_ keep, slot by slot, the line an entry comes from, so that
 * findings can point there. A pass that stops skips the steps that build on it, but the report and
 * the summary are still written.
 */
#include "builder/dry_run.h"

#include "builder/dry_runner.h"
#include "builder/memory_file.h"
#include "builder/read_link_list.h"
#include "builder/reserve_tables.h"
#include "builder/run_update.h"
#include "common/text_reader.h"

namespace hop {

// Findings are discarded because these lists are only the starting point; CheckNewLists reports on
// the outcome. old_ has to be filled before the passes, as StationAfter takes its link counts from
// it.
void DryRunner::ModelCurrentLists() {
  MemoryBudget budget = budget_;
  StringSink sink;
  BuilderTables t(read_, budget, sink);
  FindingList ignored = FindingList::Discarding(f_.names());
  old_ = CheckLists(t, {read_.StationFileName, kStationFile, {}},
                    {read_.LinkFileName, kLinkFile, {}}, ignored);
  // The entries the station pass starts from come from these lines.
  stationFrom_.assign(1, Place{kStationFile, 0});
  // Index 0 holds a filler, so that index and slot number agree.
  for (int slot = 1; slot <= old_.stationsTaken; ++slot)
    stationFrom_.push_back({kStationFile, old_.stationLine[static_cast<size_t>(slot)]});
}

bool DryRunner::StationPass() {
  UpdateLineWatch watch{[this](int line, const std::string& text) { StationBefore(line, text); },
                        [this](int line, const std::string& text) { StationAfter(line, text); }};
  int16_t counter = 0;
  try {
    RunStationPass(t_, updateFile_, updateName_, counter, &watch);
  } catch (const RuntimeError&) {
    throw;
  } catch (const ProgramExit& e) {
    // A current_ other than 0 is the update line in work when the pass stopped; StationAfter sets
    // it back to 0. With 0 the stop came while the list itself was read, and Run then reports
    // differently because of listStops_.
    if (current_ != 0) {
      Stopped(e, "Stationstabelle", "keine Liste wird geschrieben");
    } else {
      // The station list itself stops the run: its findings (written at the end) say where.
      stopped_ = listStops_ = true;
      summary_ =
          "; der Update-Lauf bricht beim Lesen der Stationsliste ab, keine Liste wird "
          "geschrieben";
    }
    return false;
  }
  return true;
}

bool DryRunner::LinkPass() {
  SwitchToLinkTable(t_);
  // The link list read against the new station table: which lines give the slots.
  linkFrom_.assign(1, Place{kLinkFile, 0});
  int fullAt = 1;  // the line that fills the link table
  ForEachLinkLine(read_.LinkFileName, f_.name(kLinkFile), [&](const CheckedLink& l) {
    int16_t a = FindStationInTable(t_, l.callA), b = FindStationInTable(t_, l.callB);
    if (a != 0 && b != 0) {
      // A link takes two slots in a row: the first gets 1 and 2, and next is 3. With MaxLinks 10
      // the fifth link gets slots 9 and 10, next is 11 and fullAt takes its line; the sixth would
      // make next 13 and gives no slots.
      int next = static_cast<int>(linkFrom_.size()) + 2;
      if (next >= t_.MaxLinks && fullAt == 1) fullAt = l.line;
      // Beyond a full table the run stops: the lines there give no slots.
      if (next <= t_.MaxLinks + 1) {
        linkFrom_.push_back({kLinkFile, l.line});
        linkFrom_.push_back({kLinkFile, l.line});
      }
      // The slots were counted above, so a link of a station to itself moves the later links on by
      // two like any other.
      if (a == b)
        f_.Error({kLinkFile, l.line},
                 "der Update-Lauf \x81"
                 "bernimmt den Link von " +
                     CallText(l.callA) + " zu sich selbst nicht");
      return;
    }
    // A link of a removed station is said on the line that removes it; any other end that is
    // not found is said here.
    auto unknown = [&](int16_t found, const std::string& call) {
      return found == 0 && removedAt_.count(call) == 0;
    };
    // One error per link, even when both ends are unknown; end A is then the one named.
    if (unknown(a, l.callA) || unknown(b, l.callB))
      f_.Error({kLinkFile, l.line},
               "der Update-Lauf \x81"
               "bernimmt den Link nicht: " +
                   Unknown(unknown(a, l.callA) ? l.callA : l.callB));
  });
  UpdateLineWatch watch{[this](int line, const std::string& text) { LinkBefore(line, text); },
                        [this](int line, const std::string& text) { LinkAfter(line, text); }};
  int16_t counter = 0;
  try {
    RunLinkPass(t_, updateFile_, updateName_, counter, &watch);
  } catch (const RuntimeError&) {
    throw;
  } catch (const ProgramExit& e) {
    if (current_ != 0) {
      Stopped(e, "Linktabelle", "nur die Stationsliste wird geschrieben");
    } else {
      stopped_ = true;
      summary_ =
          "; der Update-Lauf bricht beim Lesen der Linkliste ab, nur die Stationsliste "
          "wird geschrieben";
      // No update line was in work, so the error goes to the line of the link list found above to
      // fill the table.
      f_.Error({kLinkFile, fullAt}, "der Update-Lauf bricht hier ab (Exit-Status " +
                                        std::to_string(e.status) +
                                        "): die Linktabelle ist voll, nur die Stationsliste wird "
                                        "geschrieben");
    }
    return false;
  }
  return true;
}

void DryRunner::CheckNewLists(const std::string& stations, const std::string& links) {
  MemoryFile stationFile(stations), linkFile(links);
  auto placeIn = [](const std::vector<Place>& from, int file) {
    // A line of the new list is used directly as index; a line outside the vector stays a place in
    // the list itself. The vector is held by reference and must outlive the check, as the members
    // passed below do.
    return [&from, file](int line) {
      return line >= 1 && static_cast<size_t>(line) < from.size() ? from[static_cast<size_t>(line)]
                                                                  : Place{file, line};
    };
  };
  MemoryBudget budget = budget_;
  StringSink sink;
  BuilderTables t(names_, budget, sink);
  ListsModel now =
      CheckLists(t, {stationFile.path(), kStationFile, placeIn(newStationFrom_, kStationFile)},
                 {linkFile.path(), kLinkFile, placeIn(newLinkFrom_, kLinkFile)}, f_);
  summary_ = "; danach " + names_.StationFileName + " mit " +
             Counted(now.stationsTaken, "Eintrag", "Eintr\x84gen") + ", " + names_.LinkFileName +
             " mit " + Counted(now.connectionsBound, "Link", "Links");
}

int DryRunner::Run(OutputSink& out) {
  {
    // Tried first, so that an update file that cannot be opened shows before the lists are read.
    TextFileReader reader;
    if (int err = reader.Open(updateFile_); err != 0)
      StopForUpdateFile(out, updateName_, " kann nicht bearbeitet werden.", err);
  }
  ModelCurrentLists();
  ReserveTables(t_);
  t_.stations[0].Call = "?";
  if (StationPass()) {
    // Taken before LinkPass, which switches t_ over to the link table.
    std::string stations = NewStationList();
    if (old_.droppedStationLines > 0)
      f_.Note({kStationFile, old_.firstDroppedStationLine},
              "der Update-Lauf schreibt die Liste ohne ihre " +
                  Counted(old_.droppedStationLines, "Zeile", "Zeilen") +
                  " neu, die keine Stationen sind (Kommentare, leere Zeilen, Text)");
    if (LinkPass()) {
      std::string links = NewLinkList();
      if (old_.droppedLinkLines > 0)
        f_.Note({kLinkFile, old_.firstDroppedLinkLine},
                "der Update-Lauf schreibt die Liste ohne ihre " +
                    Counted(old_.droppedLinkLines, "Zeile", "Zeilen") +
                    " neu, die keine Links sind (Kommentare, leere Zeilen, Text)");
      CheckNewLists(stations, links);
    }
  }
  CheckUpdateFileText();
  report_.WriteTo(out);
  // The update file's own errors and notes count as the lists' do: the summary says what the
  // exit status says.
  int errors = report_.errors(), notes = report_.notes();
  // With the station list stopping the run there are no new lists to check, so the current ones
  // are checked instead. The findings made so far go into the same list first, and the counts are
  // taken from that list alone, not from f_ as well.
  if (listStops_) {
    // The findings of the lists as the check of the lists gives them, written as they come.
    FindingList written(f_.names(), out);
    f_.PassTo(written);
    MemoryBudget budget = budget_;
    StringSink sink;
    BuilderTables t(read_, budget, sink);
    CheckLists(t, {read_.StationFileName, kStationFile, {}}, {read_.LinkFileName, kLinkFile, {}},
               written);
    written.Finish();
    errors += written.errors();
    notes += written.notes();
  } else {
    f_.WriteTo(out);
    errors += f_.errors();
    notes += f_.notes();
  }
  // summary_ starts with "; " because it continues this sentence. It was set by CheckNewLists or,
  // when a pass stopped, at that stop.
  std::string summary = "Update-File " + updateName_ + ": " + Counted(acting_, "Zeile", "Zeilen") +
                        " mit Wirkung, " + std::to_string(inert_) + " ohne";
  summary += summary_;
  summary += ": " + FindingCounts(errors, notes) + ".\n";
  out.Write(summary);
  // Notes alone leave the status at 0.
  return errors > 0 ? 1 : 0;
}

int DryRun(const DataFiles& names, const DataFiles& read, const std::string& updateFile,
           const std::string& updateName, const MemoryBudget& budget, FindingList& findings,
           OutputSink& out) {
  DryRunner runner(names, read, updateFile, updateName, budget, findings);
  return runner.Run(out);
}

}  // namespace hop
