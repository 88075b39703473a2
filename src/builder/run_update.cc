#include "builder/run_update.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <functional>

#include "builder/link_updates.h"
#include "builder/list_commit.h"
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

// One pass over the whole file; the line counter runs on across both passes (signed 16-bit).
void RunPass(BuilderTables& t, TextFileReader& reader, int16_t& lineCounter,
             const PassOperations& ops, const UpdateLineWatch* watch) {
  for (int lineNo = 1;; ++lineNo) {
    std::string line = reader.ReadLine();
    lineCounter = static_cast<int16_t>(lineCounter + 1);
    if (lineCounter % 100 == 0) t.out.Write(".");
    if (!IsCommentLine(line)) {
      line = WithoutLeadingBlanks(line);
      if (IsUpdateLineOfKind(line, ops.kind)) {
        if (watch) watch->before(lineNo, line);
        if (line[0] == 'D')
          ops.remove(t, line);
        else if (!ops.change(t, line))
          ops.add(t, line);
        if (watch) watch->after(lineNo, line);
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

void StopForUpdateFile(OutputSink& out, const std::string& displayName, std::string_view why,
                       int err) {
  out.Write("\n Update-File " + displayName + std::string(why) + "\n");
  out.Write(" Programm vorzeitig beendet.\n\n");
  throw ProgramExit{err, ""};
}

namespace {

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

bool SameNameInAnyCase(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

void RefuseDataFileAsUpdate(OutputSink& out, const DataFiles& files, const std::string& fileName,
                            const std::string& displayName) {
  struct Role {
    std::string path;
    std::string_view name, what;
  };
  const Role roles[] = {
      {files.StationFileName, kStationListName, "die Stationsliste"},
      {files.LinkFileName, kLinkListName, "die Linkliste"},
      {files.FileName(kFastFileName), kFastFileName, "die Datentabelle"},
  };
  auto baseName = [](std::string_view path) {
    size_t slash = path.rfind('/');
    return path.substr(slash == std::string_view::npos ? 0 : slash + 1);
  };
  for (const Role& r : roles) {
    // The list named as found in the data directory.
    std::string list = std::string(r.what) + " " + std::string(baseName(r.path));
    if (SameFile(fileName, r.path))
      StopForUpdateFile(out, displayName, " ist " + list + " und kein Update-File.", EINVAL);
    if (SameNameInAnyCase(baseName(fileName), r.name))
      StopForUpdateFile(out, displayName, " hei\xE1t wie " + list + " und ist kein Update-File.",
                        EINVAL);
  }
}

void RefuseCommitRecordInTheWay(OutputSink& out, const DataFiles& files) {
  std::optional<std::string> what = CommitRecordInTheWay(files);
  if (!what) return;
  out.Write("\n " + files.DataDir + std::string(kCommitRecordName) + " ist " + *what +
            " und keine gew\x94hnliche Datei: dort schreibt HOPBUILD den Commit-Eintrag des "
            "Update-Laufs.\n");
  out.Write(" Programm vorzeitig beendet.\n\n");
  throw ProgramExit{kCommitRecordInTheWayStatus, ""};
}

void RunStationPass(BuilderTables& t, const std::string& fileName, const std::string& displayName,
                    int16_t& lineCounter, const UpdateLineWatch* watch) {
  WriteStageLine(t.out, "Digipeater laden ");
  ReadStationList(t);
  if (StationListHoldsMore(t)) StopForFullStationTable(t, t.StationCount + 1);
  lineCounter = 0;
  WriteStageLine(t.out, "Digi-Update bearbeiten ");
  TextFileReader reader;
  if (int err = reader.Open(fileName); err != 0) ThrowRuntimeError(err, "open", displayName);
  RunPass(t, reader, lineCounter, {'S', ChangeStation, AddStation, RemoveStations}, watch);
}

void RunLinkPass(BuilderTables& t, const std::string& fileName, const std::string& displayName,
                 int16_t& lineCounter, const UpdateLineWatch* watch) {
  WriteStageLine(t.out, "Linktabelle aufbauen ");
  ReadLinkList(t);
  TextFileReader reader;
  if (int err = reader.Open(fileName); err != 0)
    StopForUpdateFile(t.out, displayName,
                      " kann nicht ge\x94"
                      "ffnet werden.",
                      err);
  WriteStageLine(t.out, "Link-Update bearbeiten ");
  RunPass(t, reader, lineCounter, {'L', ChangeLink, AddLink, RemoveLink}, watch);
}

void RunUpdate(BuilderTables& t, const std::string& fileName, const std::string& displayName) {
  // The file is read once per pass: a pipe or a device would give its lines to the station
  // pass alone and the link updates would be lost; the reader takes regular files only.
  TextFileReader reader;
  if (int err = reader.Open(fileName); err != 0)
    StopForUpdateFile(t.out, displayName, " kann nicht bearbeitet werden.", err);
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
