#include "builder/dry_run.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <unordered_map>

#include "builder/builder_tables.h"
#include "builder/check_lists.h"
#include "builder/fields.h"
#include "builder/link_updates.h"
#include "builder/read_link_list.h"
#include "builder/reserve_tables.h"
#include "builder/run_update.h"
#include "builder/sort_links.h"
#include "builder/sort_stations.h"
#include "builder/station_updates.h"
#include "builder/update_line.h"
#include "builder/write_lists.h"
#include "common/codes.h"
#include "common/cp437.h"
#include "common/program_exit.h"
#include "common/text_reader.h"

namespace hop {
namespace {

// A file in the process's own memory, opened by a path: the lists as the update run would write
// them, checked without writing anything into a directory. Where the system has no such files,
// an unlinked-on-close temporary file in $TMPDIR (or /tmp) serves.
class MemoryFile {
 public:
  explicit MemoryFile(const std::string& content) {
    fd_ = ::memfd_create("hopbuild-check", MFD_CLOEXEC);
    if (fd_ >= 0) {
      path_ = "/proc/self/fd/" + std::to_string(fd_);
      if (::access(path_.c_str(), R_OK) != 0) {
        ::close(fd_);
        fd_ = -1;
      }
    }
    if (fd_ < 0) {
      const char* dir = std::getenv("TMPDIR");
      std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/hopbuild-check-XXXXXX";
      fd_ = ::mkstemp(pattern.data());
      if (fd_ < 0) ThrowRuntimeError(errno, "create", pattern);
      path_ = pattern;
      temporary_ = true;
    }
    size_t done = 0;
    while (done < content.size()) {
      ssize_t n = ::write(fd_, content.data() + done, content.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) ThrowRuntimeError(n < 0 ? errno : EIO, "write", path_);
      done += static_cast<size_t>(n);
    }
  }
  ~MemoryFile() {
    if (temporary_) ::unlink(path_.c_str());
    if (fd_ >= 0) ::close(fd_);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
  bool temporary_ = false;
};

std::string Trimmed(std::string_view text) {
  size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return "leer";
  size_t end = text.find_last_not_of(' ');
  return std::string(text.substr(begin, end - begin + 1));
}

void AddChange(std::string& text, std::string_view field, const std::string& before,
               const std::string& after) {
  if (before == after) return;
  text += text.empty() ? "" : ", ";
  text += std::string(field) + " " + before + " -> " + after;
}

// The fields of a station entry that differ, as the list shows them.
std::string StationChanges(const StationRecord& o, const StationTexts& ot, const StationRecord& n,
                           const StationTexts& nt) {
  std::string text;
  AddChange(text, "Status", Trimmed(StatusWritten(o.Status)), Trimmed(StatusWritten(n.Status)));
  AddChange(text, "Stand", Trimmed(o.Stand), Trimmed(n.Stand));
  AddChange(text, "Typ", Trimmed(TypeWritten(o.Type)), Trimmed(TypeWritten(n.Type)));
  AddChange(text, "Software", Trimmed(SoftwareWritten(o.Software)),
            Trimmed(SoftwareWritten(n.Software)));
  AddChange(text, "Hardware", Trimmed(HardwareWritten(o.Hardware)),
            Trimmed(HardwareWritten(n.Hardware)));
  AddChange(text, "Frequenz", Trimmed(o.UserQrg), Trimmed(n.UserQrg));
  AddChange(text, "Baudrate", std::to_string(o.Baud), std::to_string(n.Baud));
  AddChange(text, "Sysop", Trimmed(o.SysOp), Trimmed(n.SysOp));
  AddChange(text, "Locator", Trimmed(o.Locator), Trimmed(n.Locator));
  AddChange(text, "QTH", Quoted(ot.Qth), Quoted(nt.Qth));
  AddChange(text, "Infos", Quoted(ot.Infos), Quoted(nt.Infos));
  return text;
}

std::string LinkChanges(const LinkRecord& o, const LinkRecord& n) {
  std::string text;
  AddChange(text, "Status", Trimmed(StatusWritten(o.Status)), Trimmed(StatusWritten(n.Status)));
  AddChange(text, "Stand", Trimmed(o.Stand), Trimmed(n.Stand));
  AddChange(text, "Baudrate", std::to_string(o.Baud), std::to_string(n.Baud));
  return text;
}

uint32_t LinkKey(int16_t from, int16_t to) {
  return static_cast<uint32_t>(static_cast<uint16_t>(from)) << 16 | static_cast<uint16_t>(to);
}

// Text that starts like an update line but is none: wrong case, blanks between the letters.
bool LooksLikeUpdateLine(std::string_view line) {
  std::string compact = Upcased(RemoveBlanks(line.substr(0, 6)));
  return compact.size() >= 3 && std::string_view("AMD").find(compact[0]) != std::string::npos &&
         (compact[1] == 'S' || compact[1] == 'L') && compact[2] == ':';
}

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

void DryRunner::ModelCurrentLists() {
  MemoryBudget budget = budget_;
  StringSink sink;
  BuilderTables t(read_, budget, sink);
  FindingList ignored = FindingList::Discarding(f_.names());
  old_ = CheckLists(t, {read_.StationFileName, kStationFile, {}},
                    {read_.LinkFileName, kLinkFile, {}}, ignored);
  // The entries the station pass starts from come from these lines.
  stationFrom_.assign(1, Place{kStationFile, 0});
  for (int slot = 1; slot <= old_.stationsTaken; ++slot)
    stationFrom_.push_back({kStationFile, old_.stationLine[static_cast<size_t>(slot)]});
}

void DryRunner::Stopped(const ProgramExit& e, const char* table, const char* written) {
  stopped_ = true;
  summary_ = "; der Update-Lauf bricht in " + report_.Ref(U(0), U(current_)) + " ab";
  ++inert_;
  std::string text = "hier bricht der Update-Lauf ab (Exit-Status " + std::to_string(e.status) +
                     "): die " + table + " ist voll, " + written;
  report_.Error(U(current_), text);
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

void DryRunner::StationBefore(int line, const std::string& text) {
  current_ = line;
  lineCall_ = StationUpdateCall(text);
  if (stationsWatched_) return;
  stationsWatched_ = true;
  size_t n = static_cast<size_t>(t_.StationCount) + 1;
  stations_.assign(t_.stations.begin(), t_.stations.begin() + static_cast<long>(n));
  texts_.assign(t_.texts.begin(), t_.texts.begin() + static_cast<long>(n));
  for (size_t i = 1; i < n; ++i) slotsOfCall_[stations_[i].Call].push_back(static_cast<int>(i));
}

void DryRunner::StationAfter(int line, const std::string& text) {
  current_ = 0;
  const int before = static_cast<int>(stations_.size()) - 1;
  const int now = t_.StationCount;
  std::vector<int> changed, removed;
  auto of = slotsOfCall_.find(lineCall_);
  static const std::vector<int> kNone;
  for (int i : of == slotsOfCall_.end() ? kNone : of->second) {
    const StationRecord& r = t_.stations[static_cast<size_t>(i)];
    const StationRecord& o = stations_[static_cast<size_t>(i)];
    if (r == o && t_.texts[static_cast<size_t>(i)] == texts_[static_cast<size_t>(i)]) continue;
    (r.Call.empty() && !o.Call.empty() ? removed : changed).push_back(i);
  }
  if (text[0] == 'D') {
    if (removed.empty()) return StationInert(line, text);
    std::string call = stations_[static_cast<size_t>(removed[0])].Call;
    auto counted = old_.linksOfCall.find(call);
    int links = counted == old_.linksOfCall.end() ? 0 : counted->second;
    std::string report = "entfernt " + CallText(call) + " mit " +
                         Counted(static_cast<int>(removed.size()), "Eintrag", "Eintr\x84gen") +
                         " und " + Counted(links, "Link", "Links");
    if (EntryText(text).find(',') != std::string::npos)
      report += " (alle Eintr\x84ge: das Zeichen nach dem Komma w\x84hlt keinen aus)";
    report_.Report(U(line), report);
    removedAt_[call] = line;
  } else if (now > before) {
    const StationRecord& r = t_.stations[static_cast<size_t>(now)];
    int others = 0;
    if (auto slots = slotsOfCall_.find(r.Call); slots != slotsOfCall_.end())
      for (int i : slots->second)
        if (i < now && t_.stations[static_cast<size_t>(i)].Call == r.Call) ++others;
    std::string entry = "Eintragsnummer " + std::to_string(r.EntryNo);
    if (others == 0)
      report_.Report(U(line), "neue Station " + CallText(r.Call) + " (" + entry + ")");
    else
      report_.Report(U(line), "neuer Eintrag von " + CallText(r.Call) + " (" + entry + ", jetzt " +
                                  Counted(others + 1, "Eintrag", "Eintr\x84ge") +
                                  "; Feld 2 w\x84hlt keinen der Eintr\x84ge zum \x8Endern)");
    stationFrom_.resize(static_cast<size_t>(now) + 1, U(line));
    removedAt_.erase(r.Call);
  } else if (!changed.empty()) {
    size_t i = static_cast<size_t>(changed[0]);
    const StationRecord& r = t_.stations[i];
    report_.Report(U(line), "\x84ndert " + CallText(r.Call) + " (Eintragsnummer " +
                                std::to_string(r.EntryNo) +
                                "): " + StationChanges(stations_[i], texts_[i], r, t_.texts[i]));
    stationFrom_[i] = U(line);
  } else {
    return StationInert(line, text);
  }
  ++acting_;
  changed.insert(changed.end(), removed.begin(), removed.end());
  KeepStations(changed);
}

void DryRunner::KeepStations(const std::vector<int>& changed) {
  for (int i : changed) {
    stations_[static_cast<size_t>(i)] = t_.stations[static_cast<size_t>(i)];
    texts_[static_cast<size_t>(i)] = t_.texts[static_cast<size_t>(i)];
  }
  for (size_t i = stations_.size(); i <= static_cast<size_t>(t_.StationCount); ++i) {
    stations_.push_back(t_.stations[i]);
    texts_.push_back(t_.texts[i]);
    slotsOfCall_[t_.stations[i].Call].push_back(static_cast<int>(i));
  }
}

void DryRunner::KeepLinks(const std::vector<int>& changed) {
  for (int i : changed) links_[static_cast<size_t>(i)] = t_.links[static_cast<size_t>(i)];
  for (size_t i = links_.size(); i <= static_cast<size_t>(t_.LinkCount); ++i) {
    links_.push_back(t_.links[i]);
    slotsOfLink_[LinkKey(t_.links[i].From, t_.links[i].To)].push_back(static_cast<int>(i));
  }
}

std::string DryRunner::Unknown(const std::string& call) const {
  auto removed = removedAt_.find(call);
  if (removed != removedAt_.end())
    return CallText(call) + " ist entfernt (" + report_.Ref(U(0), U(removed->second)) + ")";
  return CallText(call) + " steht nicht in der Stationsliste";
}

void DryRunner::StationInert(int line, const std::string& text) {
  ++inert_;
  std::string e = EntryText(text);
  if (text[0] == 'D') {
    std::string call = Upcased(RemoveBlanks(e));
    if (size_t comma = call.find(','); comma != std::string::npos) call.erase(comma, 2);
    if (call.size() < 9) call.resize(9, ' ');
    report_.Error(U(line), "ohne Wirkung: " + Unknown(call));
    return;
  }
  if (std::count(e.begin(), e.end(), ',') < 2) {
    report_.Error(U(line),
                  "ohne Wirkung: weniger als zwei Kommas, keine Station (QTH und Infos sind die "
                  "beiden letzten Felder)");
    return;
  }
  report_.Note(U(line), "\x84ndert nichts: die Werte stehen schon so in der Liste");
}

// Sorts the station table as the update run does and gives the new station list; each of its
// lines keeps the place its entry comes from. Equal calls keep their order in the sort.
std::string DryRunner::NewStationList() {
  std::map<std::string, std::vector<Place>> fromByCall;
  stationFrom_.resize(static_cast<size_t>(t_.StationCount) + 1, Place{kStationFile, 0});
  for (int i = 1; i <= t_.StationCount; ++i)
    fromByCall[t_.stations[static_cast<size_t>(i)].Call].push_back(
        stationFrom_[static_cast<size_t>(i)]);
  SortStations(t_);
  std::map<std::string, size_t> taken;
  newStationFrom_.assign(1, Place{kStationFile, 0});
  for (int i = 1; i <= t_.StationCount; ++i) {
    const std::string& call = t_.stations[static_cast<size_t>(i)].Call;
    Place from = fromByCall[call][taken[call]++];
    if (!call.empty() && call != "?") newStationFrom_.push_back(from);
  }
  return StationListText(t_);
}

bool DryRunner::LinkPass() {
  SwitchToLinkTable(t_);
  // The link list read against the new station table: which lines give the slots.
  linkFrom_.assign(1, Place{kLinkFile, 0});
  int fullAt = 1;  // the line that fills the link table
  ForEachLinkLine(read_.LinkFileName, f_.name(kLinkFile), [&](const CheckedLink& l) {
    int16_t a = FindStationInTable(t_, l.callA), b = FindStationInTable(t_, l.callB);
    if (a != 0 && b != 0) {
      int next = static_cast<int>(linkFrom_.size()) + 2;
      if (next >= t_.MaxLinks && fullAt == 1) fullAt = l.line;
      // Beyond a full table the run stops: the lines there give no slots.
      if (next <= t_.MaxLinks + 1) {
        linkFrom_.push_back({kLinkFile, l.line});
        linkFrom_.push_back({kLinkFile, l.line});
      }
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
      f_.Error({kLinkFile, fullAt}, "der Update-Lauf bricht hier ab (Exit-Status " +
                                        std::to_string(e.status) +
                                        "): die Linktabelle ist voll, nur die Stationsliste wird "
                                        "geschrieben");
    }
    return false;
  }
  return true;
}

void DryRunner::LinkBefore(int line, const std::string& text) {
  current_ = line;
  if (!linksWatched_) {
    linksWatched_ = true;
    links_.assign(t_.links.begin(), t_.links.begin() + t_.LinkCount + 1);
    for (size_t i = 1; i < links_.size(); ++i)
      slotsOfLink_[LinkKey(links_[i].From, links_[i].To)].push_back(static_cast<int>(i));
  }
  // The records a change or removal can touch: those of the connection, either way.
  lineSlots_.clear();
  LinkEnds ends = LinkUpdateEnds(t_, text);
  if (ends.a == 0 || ends.b == 0) return;
  for (uint32_t key : {LinkKey(ends.a, ends.b), LinkKey(ends.b, ends.a)}) {
    if (auto slots = slotsOfLink_.find(key); slots != slotsOfLink_.end())
      lineSlots_.insert(lineSlots_.end(), slots->second.begin(), slots->second.end());
    if (ends.a == ends.b) break;
  }
  std::sort(lineSlots_.begin(), lineSlots_.end());
}

void DryRunner::LinkAfter(int line, const std::string& text) {
  current_ = 0;
  const int before = static_cast<int>(links_.size()) - 1;
  const int now = t_.LinkCount;
  std::vector<int> changed, removed;
  for (int i : lineSlots_) {
    const LinkRecord& r = t_.links[static_cast<size_t>(i)];
    const LinkRecord& o = links_[static_cast<size_t>(i)];
    if (r == o) continue;
    (r.From == 0 && o.From != 0 ? removed : changed).push_back(i);
  }
  linkFrom_.resize(static_cast<size_t>(before) + 1, Place{kLinkFile, 0});
  if (text[0] == 'D' && !removed.empty()) {
    const LinkRecord& o = links_[static_cast<size_t>(removed[0])];
    report_.Report(U(line), "entfernt den Link " + CallOf(o.From) + " - " + CallOf(o.To));
    removedLinkAt_[LinkKey(std::min(o.From, o.To), std::max(o.From, o.To))] = line;
    ++acting_;
  } else if (text[0] != 'D' && now > before) {
    const LinkRecord& r = t_.links[static_cast<size_t>(now - 1)];
    if (r.From == r.To) {
      ++inert_;
      report_.Error(U(line), "neuer Link von " + CallOf(r.From) +
                                 " zu sich selbst: er kommt nicht in die Linkliste");
    } else {
      ++acting_;
      report_.Report(U(line), "neuer Link " + CallOf(r.From) + " - " + CallOf(r.To));
    }
    linkFrom_.resize(static_cast<size_t>(now) + 1, U(line));
  } else if (text[0] != 'D' && !changed.empty()) {
    const LinkRecord& r = t_.links[static_cast<size_t>(changed[0])];
    std::string changes = LinkChanges(links_[static_cast<size_t>(changed[0])], r);
    std::string link = CallOf(r.From) + " - " + CallOf(r.To);
    for (int i : changed) linkFrom_[static_cast<size_t>(i)] = U(line);
    if (changes.empty()) {
      ++inert_;
      report_.Note(U(line),
                   "\x84ndert nichts am Link " + link + ": die Werte stehen schon so in der Liste");
    } else {
      ++acting_;
      report_.Report(U(line), "\x84ndert den Link " + link + ": " + changes);
    }
  } else {
    LinkInert(line, text);
  }
  changed.insert(changed.end(), removed.begin(), removed.end());
  KeepLinks(changed);
}

void DryRunner::LinkInert(int line, const std::string& text) {
  ++inert_;
  std::string e = Upcased(RemoveBlanks(EntryText(text)));
  if (text[0] == 'D') {
    size_t comma = e.find(',');
    if (comma == std::string::npos) {
      report_.Error(U(line), "ohne Wirkung: zwei Rufzeichen mit einem Komma dazwischen erwartet");
      return;
    }
    if (e.find(',', comma + 1) != std::string::npos) {
      report_.Error(U(line),
                    "ohne Wirkung: ein drittes Feld hinter den Rufzeichen (DL: nimmt nur "
                    "zwei)");
      return;
    }
  }
  std::string rest = e;
  std::string callA = FitText(TakeField(rest), 9);
  std::string callB = FitText(text[0] == 'D' ? rest : TakeField(rest), 9);
  int16_t a = FindStationInTable(t_, callA), b = FindStationInTable(t_, callB);
  if (a == 0 || b == 0) {
    std::string why = CallText(a == 0 ? callA : callB) == "(leer)"
                          ? std::string("Rufzeichen ") + (a == 0 ? "A" : "B") + " fehlt"
                          : Unknown(a == 0 ? callA : callB);
    report_.Error(U(line), "ohne Wirkung: " + why);
    return;
  }
  if (text[0] == 'D') {
    std::string why =
        "kein Link " + CallText(callA) + " - " + CallText(callB) + " in der Linkliste";
    auto removed = removedLinkAt_.find(LinkKey(std::min(a, b), std::max(a, b)));
    if (removed != removedLinkAt_.end())
      why += " (entfernt in " + report_.Ref(U(line), U(removed->second)) + ")";
    report_.Error(U(line), "ohne Wirkung: " + why);
    return;
  }
  // The change found no link and the addition took the fields with their blanks.
  std::string raw = Upcased(EntryText(text));
  std::string rawA = TakeField(raw), rawB = TakeField(raw);
  const char* which = FindStationInTable(t_, rawA) == 0 ? "A" : "B";
  report_.Error(U(line), std::string("ohne Wirkung: Leerzeichen in Rufzeichen ") + which + " " +
                             Quoted(*which == 'A' ? rawA : rawB) +
                             ": ein neuer Link beh\x84lt die Leerzeichen der Zeile");
}

std::string DryRunner::NewLinkList() {
  std::map<uint32_t, std::vector<Place>> fromByLink;
  linkFrom_.resize(static_cast<size_t>(t_.LinkCount) + 1, Place{kLinkFile, 0});
  for (int i = 1; i <= t_.LinkCount; ++i) {
    const LinkRecord& l = t_.links[static_cast<size_t>(i)];
    if (l.From != 0) fromByLink[LinkKey(l.From, l.To)].push_back(linkFrom_[static_cast<size_t>(i)]);
  }
  SortLinks(t_, 1, t_.LinkCount, 1, t_.StationCount);
  std::map<uint32_t, size_t> taken;
  newLinkFrom_.assign(1, Place{kLinkFile, 0});
  for (int i = 1; i <= t_.LinkCount; ++i) {
    const LinkRecord& l = t_.links[static_cast<size_t>(i)];
    if (l.From <= 0 || l.From > t_.StationCount || l.From >= l.To || l.To > t_.StationCount)
      continue;
    uint32_t key = LinkKey(l.From, l.To);
    newLinkFrom_.push_back(fromByLink[key][taken[key]++]);
  }
  return LinkListText(t_);
}

// The lines of the update file that are no update lines, and the text of every line.
void DryRunner::CheckUpdateFileText() {
  TextFileReader reader;
  if (int err = reader.Open(updateFile_); err != 0) ThrowRuntimeError(err, "open", updateName_);
  std::string line;
  for (int n = 1;; ++n) {
    reader.ReadLine(line);
    CheckFileStart(reader.lastLine(), U(n), report_);
    if (!IsCommentLine(line)) {
      CheckLineText(line, reader.lastLine(), U(n), report_);
      std::string text = WithoutLeadingBlanks(line);
      bool update = IsUpdateLineOfKind(text, 'S') || IsUpdateLineOfKind(text, 'L');
      if (!update && !text.empty()) {
        if (text[0] == '#' || text[0] == ';') {
          ++inert_;
          report_.Error(U(n), std::string("ohne Wirkung: Leerzeichen vor \"") + text[0] +
                                  "\", weder Kommentar noch Update-Zeile");
        } else if (LooksLikeUpdateLine(text)) {
          ++inert_;
          report_.Error(U(n),
                        "ohne Wirkung: keine Update-Zeile (nur AS:, MS:, DS:, AL:, ML: und DL: "
                        "gelten, in Gro\xE1"
                        "buchstaben und ohne Leerzeichen)");
        } else {
          report_.Note(U(n),
                       "keine Update-Zeile, wird \x81"
                       "bersprungen");
        }
      }
    }
    if (reader.AtEnd()) break;
  }
}

void DryRunner::CheckNewLists(const std::string& stations, const std::string& links) {
  MemoryFile stationFile(stations), linkFile(links);
  auto placeIn = [](const std::vector<Place>& from, int file) {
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
    TextFileReader reader;
    if (int err = reader.Open(updateFile_); err != 0)
      StopForUpdateFile(out, updateName_, " kann nicht bearbeitet werden.", err);
  }
  ModelCurrentLists();
  ReserveTables(t_);
  t_.stations[0].Call = "?";
  if (StationPass()) {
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
  std::string summary = "Update-File " + updateName_ + ": " + Counted(acting_, "Zeile", "Zeilen") +
                        " mit Wirkung, " + std::to_string(inert_) + " ohne";
  summary += summary_;
  summary += ": " + FindingCounts(errors, notes) + ".\n";
  out.Write(summary);
  return errors > 0 ? 1 : 0;
}

}  // namespace

int DryRun(const DataFiles& names, const DataFiles& read, const std::string& updateFile,
           const std::string& updateName, const MemoryBudget& budget, FindingList& findings,
           OutputSink& out) {
  DryRunner runner(names, read, updateFile, updateName, budget, findings);
  return runner.Run(out);
}

}  // namespace hop
