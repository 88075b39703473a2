#include "builder/run_update.h"

#include <functional>

#include "builder/link_updates.h"
#include "builder/read_link_list.h"
#include "builder/read_station_list.h"
#include "builder/reserve_tables.h"
#include "builder/sort_links.h"
#include "builder/sort_stations.h"
#include "builder/station_updates.h"
#include "builder/update_line.h"
#include "builder/write_lists.h"
#include "common/program_exit.h"
#include "common/text_reader.h"

namespace hop {
namespace {

// The operations of one pass: the change operation (its add operation follows when it changed
// nothing) and the removal operation.
struct PassOperations {
  char kind;  // 'S' or 'L'
  std::function<bool(BuilderTables&, const std::string&)> change;
  std::function<void(BuilderTables&, const std::string&)> add;
  std::function<void(BuilderTables&, const std::string&)> remove;
};

// Ends the run because the update file cannot be opened; `why` completes the first line. The
// status is the error number of the open: the run did not do what it was asked.
[[noreturn]] void StopForUpdateFile(BuilderTables& t, const std::string& displayName,
                                    std::string_view why, int err) {
  t.out.Write("\n Update-File " + displayName + std::string(why) + "\n");
  t.out.Write(" Programm vorzeitig beendet.\n\n");
  throw ProgramExit{err, ""};
}

// One pass over the whole file; the line counter runs on across both passes (signed 16-bit).
void RunPass(BuilderTables& t, TextFileReader& reader, int16_t& lineCounter,
             const PassOperations& ops) {
  while (true) {
    std::string line = reader.ReadLine();
    lineCounter = static_cast<int16_t>(lineCounter + 1);
    if (lineCounter % 100 == 0) t.out.Write(".");
    if (!IsCommentLine(line)) {
      line = WithoutLeadingBlanks(line);
      if (IsUpdateLineOfKind(line, ops.kind)) {
        if (line[0] == 'D')
          ops.remove(t, line);
        else if (!ops.change(t, line))
          ops.add(t, line);
      }
    }
    if (reader.AtEnd()) return;
  }
}

// True when the station list holds more station lines than the table took. The reader stops at a
// full table and the build goes on with what it read; an update run would then write the list
// back without the rest, so it must stop instead.
bool StationListHoldsMore(const BuilderTables& t) {
  if (t.StationCount + 1 < t.MaxStations) return false;
  TextFileReader reader;
  if (int err = reader.Open(t.files.StationFileName); err != 0)
    ThrowRuntimeError(err, "open", t.files.StationFileName);
  int stationLines = 0;
  while (!reader.AtEnd()) {
    std::string line = reader.ReadLine();
    if (!IsCommentLine(line) && line.find(',') != std::string::npos) ++stationLines;
  }
  return stationLines > t.StationCount;
}

}  // namespace

void RunStationPass(BuilderTables& t, const std::string& fileName, const std::string& displayName,
                    int16_t& lineCounter) {
  WriteStageLine(t.out, "Digipeater laden ");
  ReadStationList(t);
  if (StationListHoldsMore(t)) StopForFullStationTable(t, t.StationCount + 1);
  lineCounter = 0;
  WriteStageLine(t.out, "Digi-Update bearbeiten ");
  TextFileReader reader;
  if (int err = reader.Open(fileName); err != 0) ThrowRuntimeError(err, "open", displayName);
  RunPass(t, reader, lineCounter, {'S', ChangeStation, AddStation, RemoveStations});
}

void RunLinkPass(BuilderTables& t, const std::string& fileName, const std::string& displayName,
                 int16_t& lineCounter) {
  WriteStageLine(t.out, "Linktabelle aufbauen ");
  ReadLinkList(t);
  TextFileReader reader;
  if (int err = reader.Open(fileName); err != 0)
    StopForUpdateFile(t, displayName,
                      " kann nicht ge\x94"
                      "ffnet werden.",
                      err);
  WriteStageLine(t.out, "Link-Update bearbeiten ");
  RunPass(t, reader, lineCounter, {'L', ChangeLink, AddLink, RemoveLink});
}

void RunUpdate(BuilderTables& t, const std::string& fileName, const std::string& displayName) {
  // The file is read once per pass: a pipe or a device would give its lines to the station
  // pass alone and the link updates would be lost; the reader takes regular files only.
  TextFileReader reader;
  if (int err = reader.Open(fileName); err != 0)
    StopForUpdateFile(t, displayName, " kann nicht bearbeitet werden.", err);
  reader.Close();

  int16_t lineCounter = 0;
  RunStationPass(t, fileName, displayName, lineCounter);
  WriteStageLine(t.out, "Digidaten sortieren und speichern");
  SortStations(t);
  ListCommit commit(t.files);
  WriteStationList(t, commit);
  try {
    SwitchToLinkTable(t);
    RunLinkPass(t, fileName, displayName, lineCounter);
    WriteStageLine(t.out, "Linkdaten sortieren und speichern");
    SortLinks(t, 1, t.LinkCount, 1, t.StationCount);
    WriteLinkList(t, commit);
  } catch (const ProgramExit&) {
    // A run that ends in the link part has written the new station list: it replaces the old
    // one, and the link list stays as it was.
    CommitLists(t, commit);
    throw;
  }
  CommitLists(t, commit);
}

}  // namespace hop
