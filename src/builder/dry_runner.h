// The dry run as one object, DryRunner, for the files that make it: the run with its passes
// (dry_run.cc), the copies of the tables and the places the entries come from (dry_run_slots.cc),
// and what each update line is reported to do (dry_run_report.cc). Nothing else includes it.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "builder/builder_tables.h"
#include "builder/check_lists.h"
#include "common/console.h"
#include "common/data_dir.h"
#include "common/memory_budget.h"
#include "common/program_exit.h"

namespace hop {

// One dry run: the update run on tables of its own, watched before and after every update line.
class DryRunner {
 public:
  DryRunner(const DataFiles& names, const DataFiles& read, const std::string& updateFile,
            const std::string& updateName, const MemoryBudget& budget, FindingList& findings)
      : names_(names),
        read_(read),
        updateFile_(updateFile),
        updateName_(updateName),
        budget_(budget),
        updateBudget_(budget),
        f_(findings),
        report_(findings.names()),
        t_(read, updateBudget_, sink_) {}

  int Run(OutputSink& out);

 private:
  // A link record by its two stations, From and To, in one key.
  static uint32_t LinkKey(int16_t from, int16_t to) {
    return static_cast<uint32_t>(static_cast<uint16_t>(from)) << 16 | static_cast<uint16_t>(to);
  }
  Place U(int line) const { return {kUpdateFile, line}; }
  void ModelCurrentLists();
  bool StationPass();
  void StationBefore(int line, const std::string& text);
  // The copies before the next line: the slots that changed, and those added.
  void KeepStations(const std::vector<int>& changed);
  void KeepLinks(const std::vector<int>& changed);
  void StationAfter(int line, const std::string& text);
  void StationInert(int line, const std::string& text);
  std::string Unknown(const std::string& call) const;
  std::string NewStationList();
  bool LinkPass();
  void LinkBefore(int line, const std::string& text);
  void LinkAfter(int line, const std::string& text);
  void LinkInert(int line, const std::string& text);
  std::string NewLinkList();
  void CheckUpdateFileText();
  void CheckNewLists(const std::string& stations, const std::string& links);
  void Stopped(const ProgramExit& e, const char* table, const char* written);
  std::string CallOf(int16_t station) const {
    return CallText(t_.stations[static_cast<size_t>(station)].Call);
  }

  const DataFiles& names_;
  const DataFiles& read_;
  const std::string& updateFile_;
  const std::string& updateName_;
  const MemoryBudget budget_;
  MemoryBudget updateBudget_;
  FindingList& f_;
  FindingList report_;  // what each line of the update file does
  StringSink sink_;     // the update run's console output, not shown
  BuilderTables t_;     // the update run's tables
  ListsModel old_;      // the lists of the data directory as a build reads them
  int current_ = 0;     // the update line being applied, 0 between lines
  bool stopped_ = false;
  bool listStops_ = false;  // the station list stops the update run before its first line
  int acting_ = 0, inert_ = 0;
  std::string summary_;  // what the check of the new lists read, or where the run stops

  // The station table before the current line, and its slots by call (the slots a line can
  // change are those of its call, and those it adds).
  std::vector<StationRecord> stations_;
  std::vector<StationTexts> texts_;
  std::unordered_map<std::string, std::vector<int>> slotsOfCall_;
  std::string lineCall_;  // the call of the current station line
  bool stationsWatched_ = false;
  std::vector<Place> stationFrom_;        // where the entry of each slot comes from
  std::map<std::string, int> removedAt_;  // calls removed by a "DS:" line, and that line
  std::vector<Place> newStationFrom_;     // of each line of the new station list

  // The link table before the current line, and its slots by their two stations.
  std::vector<LinkRecord> links_;
  std::unordered_map<uint32_t, std::vector<int>> slotsOfLink_;
  std::vector<int> lineSlots_;  // the slots of the current link line's connection
  bool linksWatched_ = false;
  std::vector<Place> linkFrom_;
  std::map<uint32_t, int> removedLinkAt_;
  std::vector<Place> newLinkFrom_;
};

}  // namespace hop
