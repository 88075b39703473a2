#include "builder/check_lists.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "builder/fields.h"
#include "builder/link_updates.h"
#include "builder/read_link_list.h"
#include "builder/read_station_list.h"
#include "builder/reserve_tables.h"
#include "builder/update_line.h"
#include "common/codes.h"
#include "common/cp437.h"
#include "common/find_station.h"
#include "common/numbers.h"
#include "common/program_exit.h"

namespace hop {
namespace {

bool IsBlankOnly(std::string_view line) {
  return line.find_first_not_of(' ') == std::string_view::npos;
}

int FieldCount(std::string_view line) {
  return 1 + static_cast<int>(std::count(line.begin(), line.end(), ','));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// YYMM with a month of 01 to 12.
bool IsDate(std::string_view f) {
  if (f.size() != 4 || !std::all_of(f.begin(), f.end(), IsDigit)) return false;
  int month = (f[2] - '0') * 10 + (f[3] - '0');
  return month >= 1 && month <= 12;
}

// A Maidenhead locator of six characters, upper case already: letters A to R, digits, letters
// A to X.
bool IsLocator(std::string_view f) {
  auto in = [](char c, char first, char last) { return c >= first && c <= last; };
  return f.size() == 6 && in(f[0], 'A', 'R') && in(f[1], 'A', 'R') && IsDigit(f[2]) &&
         IsDigit(f[3]) && in(f[4], 'A', 'X') && in(f[5], 'A', 'X');
}

// A line that would be a comment but for the blanks in front of it.
bool IsCommentAfterBlanks(std::string_view line) {
  size_t first = line.find_first_not_of(' ');
  return first != 0 && first != std::string_view::npos &&
         (line[first] == '#' || line[first] == ';');
}

std::string CommentAfterBlanksText(std::string_view line, bool read) {
  char mark = line[line.find_first_not_of(' ')];
  return std::string("Leerzeichen vor \"") + mark + "\": die Zeile ist kein Kommentar und wird " +
         (read ? "gelesen"
               : "\x81"
                 "bersprungen");
}

constexpr std::string_view kNoCommaText =
    "Zeile ohne Komma wird \x81"
    "bersprungen (Kommentare beginnen mit # oder ;)";

// A Ctrl-Z ended the reading: is anything but line ends, blanks and Ctrl-Z behind it?
bool DataAfterCtrlZ(const std::string& path, off_t at) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[65536];
  bool data = false;
  off_t offset = at + 1;
  ssize_t n;
  while (!data && (n = ::pread(fd, buffer, sizeof buffer, offset)) > 0) {
    for (ssize_t i = 0; i < n && !data; ++i) {
      char c = buffer[i];
      data = c != '\r' && c != '\n' && c != ' ' && c != 26;
    }
    offset += n;
  }
  ::close(fd);
  return data;
}

// The reading of a list ended: a Ctrl-Z before the file's end with data behind it is a finding.
bool CheckEnd(TextFileReader& reader, const std::string& path, Place at, FindingList& findings) {
  if (!DataAfterCtrlZ(path, reader.position())) return false;
  findings.Error(at, "Ctrl-Z beendet die Datei: was danach steht, wird nicht gelesen");
  return true;
}

// FindStation over station slots 0..n of the table; `key` is upper case and 9 characters long.
int16_t LookUp(const BuilderTables& t, int n, std::string_view key) {
  return static_cast<int16_t>(HalvingSearch(
      n, [&](long i) { return CompareText(t.stations[static_cast<size_t>(i)].Call, key); }));
}

// The findings of a first reading of the station list that are kept to be given out without
// reading the list again.
constexpr size_t kFirstReadingBytes = 1 << 20;

// A call of 9 characters, as the lookups take it, in a table of its own.
using CallKey = std::array<char, 9>;
CallKey KeyOf(std::string_view call) {
  CallKey key{};
  std::copy_n(call.begin(), std::min(call.size(), key.size()), key.begin());
  return key;
}

struct CallKeyHash {
  size_t operator()(const CallKey& k) const {
    return std::hash<std::string_view>()(std::string_view(k.data(), k.size()));
  }
};

// A connection of two calls not both in the table, told apart by its calls in either order.
struct CallPair {
  CallKey low, high;
  bool operator==(const CallPair&) const = default;
};
struct CallPairHash {
  size_t operator()(const CallPair& p) const {
    std::string_view both(p.low.data(), 2 * p.low.size());  // low and high lie side by side
    return std::hash<std::string_view>()(both);
  }
};
static_assert(sizeof(CallPair) == 18);

// The fields of a link line as the link reader takes them (upper case, no blanks), the calls of
// `link` fitted to 9 characters as the lookups take them; `rest` is what stands after field 4.
struct LinkFields {
  std::string_view callA, callB, status, stand;
};
LinkFields SplitLinkLine(std::string_view line, std::string& cleaned, std::string_view& rest,
                         CheckedLink& link) {
  UpcaseWithoutBlanks(line, cleaned);
  rest = cleaned;
  LinkFields f;
  f.callA = TakeField(rest);
  f.callB = TakeField(rest);
  f.status = TakeField(rest);
  f.stand = TakeField(rest);
  AssignFitted(link.callA, f.callA, 9);
  AssignFitted(link.callB, f.callB, 9);
  return f;
}

// The state of one check of both lists. Its findings come in the order of the lines: the
// findings that need the whole of both lists are worked out first, from a reading whose own
// findings are not kept, and given to the list before the lines are read again.
class ListCheck {
 public:
  ListCheck(BuilderTables& t, FindingList& findings, const LinkLineVisitor& eachLink)
      : t_(t),
        findings_(findings),
        quiet_(FindingList::Discarding(findings.names())),
        eachLink_(eachLink) {}

  void Run(const ListSource& stations, const ListSource& links);
  ListsModel& model() { return m_; }

 private:
  void ReadStations(const ListSource& src);
  void ReadLinks(const ListSource& src);
  void CheckBeyond();
  void CheckStationOrder();
  void CheckEntries();
  template <typename Data>
  void ReadList(const ListSource& src, int& dropped, int& firstDropped, int& skipped, Data data);
  void StationLine(const std::string& line, int lineNo, Place at);
  void StationFields(std::string_view rest, const StationRecord& r, std::string_view qth,
                     std::string_view infos, Place at);
  void LinkLine(const std::string& line, int lineNo, Place at);
  void LinkCall(const CheckedLink& link, std::string_view field, char which, Place at);
  void CheckTwice(const CheckedLink& link, Place at);
  void Forget(Place at);
  Place StationAt(int slot) const {
    return stations_->At(m_.stationLine[static_cast<size_t>(slot)]);
  }
  bool Taken(std::string_view call) const;
  int16_t Find(std::string_view call) const;
  bool Beyond(std::string_view call) const;

  BuilderTables& t_;
  FindingList& findings_;
  FindingList quiet_;         // the first reading's findings: not kept
  FindingList* f_ = &quiet_;  // where the findings of the reading go
  const LinkLineVisitor& eachLink_;
  ListsModel m_;
  const ListSource* stations_ = nullptr;
  const ListSource* links_ = nullptr;
  std::string cleaned_;         // used again for every line
  StationRecord beyondRecord_;  // a station line beyond the table is read into this
  // The calls of the station lines beyond the table: at most kRememberedCalls of them, and
  // whether there were more.
  std::unordered_set<CallKey, CallKeyHash> beyondCalls_;
  bool beyondForgotten_ = false;
  std::vector<int> byCall_;                         // slots 1..n by call, equal calls in slot order
  std::unordered_map<std::string, int> linksLost_;  // by a call the lookup misses
  int stationSkipped_ = 0, linkSkipped_ = 0;
  // The first line of each connection, by station numbers or, not bound, by its calls; at most
  // kRememberedConnections of them together.
  std::unordered_map<uint32_t, int> boundAt_;
  std::unordered_map<CallPair, int, CallPairHash> namedAt_;
  bool connectionsForgotten_ = false;
  CheckedLink link_;  // the link line being read
  // In a table in order the halving gives the first place of every call above the sentinel: that
  // place, looked up by hashing (as the link reader does).
  bool inOrder_ = false;
  std::unordered_map<std::string_view, int16_t> firstPlace_;
  int firstBeyondLine_ = 0;
};

// Both lists are read alike: the comments and the lines without a comma, which the readers
// skip and an update run does not keep, and the text of every other line; `data` gets the
// lines with a comma.
template <typename Data>
void ListCheck::ReadList(const ListSource& src, int& dropped, int& firstDropped, int& skipped,
                         Data data) {
  dropped = firstDropped = skipped = 0;
  TextFileReader reader;
  if (int err = reader.Open(src.path); err != 0) ThrowRuntimeError(err, "open", f_->name(src.file));
  std::string line;
  int lineNo = 0;
  auto drop = [&] {
    ++dropped;
    if (firstDropped == 0) firstDropped = lineNo;
  };
  while (true) {
    reader.ReadLine(line);
    Place at = src.At(++lineNo);
    CheckFileStart(reader.lastLine(), at, *f_);
    if (IsCommentLine(line)) {
      drop();
    } else {
      CheckLineText(line, reader.lastLine(), at, *f_);
      bool comma = line.find(',') != std::string::npos;
      if (IsCommentAfterBlanks(line)) {
        f_->Error(at, CommentAfterBlanksText(line, comma));
      } else if (!comma && !IsBlankOnly(line)) {
        f_->Error(at, std::string(kNoCommaText));
        ++skipped;
      }
      if (comma)
        data(line, lineNo, at);
      else
        drop();
    }
    if (reader.AtEnd()) break;
  }
  if (CheckEnd(reader, src.path, src.At(lineNo), *f_)) ++skipped;
}

void ListCheck::ReadStations(const ListSource& src) {
  stations_ = &src;
  m_.stationLine.assign(1, 0);
  m_.stationLines = m_.stationsTaken = 0;
  beyondCalls_.clear();
  beyondForgotten_ = false;
  firstBeyondLine_ = 0;
  ReadList(src, m_.droppedStationLines, m_.firstDroppedStationLine, stationSkipped_,
           [this](const std::string& line, int n, Place at) { StationLine(line, n, at); });
  t_.StationCount = static_cast<int16_t>(m_.stationsTaken);
  inOrder_ = true;
  for (int i = 2; i <= m_.stationsTaken && inOrder_; ++i)
    inOrder_ = CompareText(t_.stations[static_cast<size_t>(i - 1)].Call,
                           t_.stations[static_cast<size_t>(i)].Call) <= 0;
  firstPlace_.clear();
  if (inOrder_) {
    firstPlace_.reserve(static_cast<size_t>(m_.stationsTaken));
    for (int i = 1; i <= m_.stationsTaken; ++i)
      firstPlace_.emplace(t_.stations[static_cast<size_t>(i)].Call, static_cast<int16_t>(i));
  }
  // The slots by call, for the lookups of presence and the entries of one call.
  byCall_.resize(static_cast<size_t>(m_.stationsTaken));
  for (int i = 0; i < m_.stationsTaken; ++i) byCall_[static_cast<size_t>(i)] = i + 1;
  if (!inOrder_) {
    std::stable_sort(byCall_.begin(), byCall_.end(), [&](int a, int b) {
      return CompareText(t_.stations[static_cast<size_t>(a)].Call,
                         t_.stations[static_cast<size_t>(b)].Call) < 0;
    });
  }
}

// The station lines beyond the table, said at the first of them.
void ListCheck::CheckBeyond() {
  if (firstBeyondLine_ == 0) return;
  f_->Later(stations_->At(firstBeyondLine_), Grade::kError,
            "Eintrag " + std::to_string(m_.stationsTaken + 1) +
                ": HOPBUILD liest h\x94"
                "chstens " +
                Counted(t_.MaxStations - 1, "Eintrag", "Eintr\x84ge") + ", " +
                Counted(m_.stationLines - m_.stationsTaken, "Stationszeile ab hier wird",
                        "Stationszeilen ab hier werden") +
                " nicht gelesen");
}

void ListCheck::StationLine(const std::string& line, int lineNo, Place at) {
  size_t last = line.rfind(',');
  std::string_view infos = std::string_view(line).substr(last + 1);
  std::string_view cut = std::string_view(line).substr(0, last);
  size_t qthComma = cut.rfind(',');
  if (qthComma == std::string_view::npos) {
    // Beyond a full table the build reads no more lines, and this one stops nothing.
    if (m_.stationsTaken + 1 < t_.MaxStations) {
      f_->Error(at,
                "Zeile mit nur einem Komma: HOPBUILD bricht hier ab (\"Keine Leerzeilen in "
                "Hopwatch.STN erlaubt!\")");
      m_.buildStops = true;
    } else {
      f_->Error(at, "Zeile mit nur einem Komma: keine Station");
    }
    return;
  }
  std::string_view qth = cut.substr(qthComma + 1);
  UpcaseWithoutBlanks(cut, cleaned_);
  std::string_view rest = cleaned_;
  size_t comma = rest.find(',');
  std::string_view call = rest.substr(0, comma);
  rest.remove_prefix(comma + 1);
  ++m_.stationLines;
  bool taken = m_.stationsTaken + 1 < t_.MaxStations;
  StationRecord& r = taken ? t_.stations[static_cast<size_t>(m_.stationsTaken + 1)] : beyondRecord_;
  AssignFitted(r.Call, call, 9);
  ReadStationFields(std::string(rest), r);
  if (taken) {
    ++m_.stationsTaken;
    m_.stationLine.push_back(lineNo);
    if (m_.stationsTaken == kViewerStations + 1)
      f_->Error(at, "Eintrag " + std::to_string(kViewerStations + 1) +
                        ": hopwatch l\x84"
                        "dt h\x94"
                        "chstens " +
                        std::to_string(kViewerStations) + " Eintr\x84ge und " +
                        std::to_string(kViewerLinkRecords) + " Link-Datens\x84tze (" +
                        std::to_string(kViewerLinkRecords / 2) + " Links)");
  } else {
    if (firstBeyondLine_ == 0) firstBeyondLine_ = lineNo;
    CallKey key = KeyOf(r.Call);
    if (beyondCalls_.size() < kRememberedCalls)
      beyondCalls_.insert(key);
    else if (!beyondCalls_.count(key))
      beyondForgotten_ = true;
  }
  if (IsCommentAfterBlanks(line)) return;  // said already; its fields are no station's
  if (call.empty()) {
    f_->Error(at, "Rufzeichen fehlt");
  } else {
    if (call.size() > 9)
      f_->Error(at, "Rufzeichen " + Quoted(call) + " l\x84nger als 9 Zeichen: gelesen als " +
                        Quoted(r.Call));
    if (std::string_view(line).substr(0, 9) != r.Call)
      f_->Error(at, "Rufzeichen nicht in Spalte 1 bis 9 wie " + Quoted(r.Call) +
                        ": hopwatch findet QTH und Infos nicht in dieser Zeile");
  }
  int fields = FieldCount(line);
  if (fields != 13) {
    f_->Error(at, "Stationszeile mit " + std::to_string(fields) +
                      " statt 13 Feldern: QTH und Infos sind die beiden letzten, die Felder davor "
                      "werden von vorn gelesen");
    return;
  }
  StationFields(rest, r, qth, infos, at);
}

void ListCheck::StationFields(std::string_view rest, const StationRecord& r, std::string_view qth,
                              std::string_view infos, Place at) {
  std::string_view entry = TakeField(rest), status = TakeField(rest), stand = TakeField(rest),
                   type = TakeField(rest), software = TakeField(rest), hardware = TakeField(rest),
                   qrg = TakeField(rest), baud = TakeField(rest), sysop = TakeField(rest),
                   locator = TakeField(rest);
  if (!entry.empty()) {
    std::optional<int32_t> n = ParseWholeNumber(entry);
    if (!n)
      f_->Error(at, "Eintragsnummer " + Quoted(entry) + " ist keine ganze Zahl: gelesen als 0");
    else if (*n < 0 || *n > 255)
      f_->Error(at, "Eintragsnummer " + Quoted(entry) + " nicht zwischen 0 und 255: gelesen als " +
                        std::to_string(r.EntryNo));
  }
  if (!status.empty() && r.Status == 6) {
    std::string text = "unbekannter Status " + Quoted(status) + ": gelesen als keine Angabe";
    if (status[0] == 'W') text += " (W, per Draht, gilt nur f\x81r Links)";
    f_->Error(at, text);
  }
  if (!stand.empty() && !IsDate(stand))
    f_->Error(at, "Stand " + Quoted(stand) + " ist kein Datum JJMM mit einem Monat 01 bis 12");
  if (!type.empty() && r.Type == 15)
    f_->Error(at, "unbekannter Typ " + Quoted(type) + ": gelesen als Unbekannt");
  if (!software.empty() && r.Software == 17)
    f_->Error(at, "unbekannte Software " + Quoted(software) + ": gelesen als unbekannt");
  if (!hardware.empty() && r.Hardware == 8)
    f_->Error(at, "unbekannte Hardware " + Quoted(hardware) + ": gelesen als unbekannt");
  if (!qrg.empty()) {
    if (!ParseDecimalNumber(qrg))
      f_->Error(at, "Frequenz " + Quoted(qrg) + " ist keine Zahl");
    else if (qrg.size() > 9)
      f_->Error(at, "Frequenz " + Quoted(qrg) + " l\x84nger als 9 Zeichen: gelesen als " +
                        Quoted(r.UserQrg));
  }
  if (!baud.empty() && !ParseWholeNumber(baud))
    f_->Error(at, "Baudrate " + Quoted(baud) + " ist keine ganze Zahl: gelesen als 1200");
  if (sysop.size() > 6)
    f_->Error(
        at, "Sysop " + Quoted(sysop) + " l\x84nger als 6 Zeichen: gelesen als " + Quoted(r.SysOp));
  if (!locator.empty()) {
    if (locator.size() != 6)
      f_->Error(at, "Locator " + Quoted(locator) + " hat nicht 6 Zeichen: er gilt als keiner");
    else if (!IsLocator(locator))
      f_->Error(at, "Locator " + Quoted(locator) +
                        " ist kein Locator (Buchstaben A bis R, Ziffern, Buchstaben A bis X)");
  }
  if (qth.size() > 36)
    f_->Note(at, "QTH l\x84nger als 36 Zeichen: ein Update-Lauf k\x81rzt ihn auf " +
                     Quoted(qth.substr(0, 36)));
  if (infos.size() > 48)
    f_->Note(at, "Infos l\x84nger als 48 Zeichen: ein Update-Lauf k\x81rzt sie auf " +
                     Quoted(infos.substr(0, 48)));
}

bool ListCheck::Taken(std::string_view call) const {
  auto it =
      std::lower_bound(byCall_.begin(), byCall_.end(), call, [&](int slot, std::string_view c) {
        return CompareText(t_.stations[static_cast<size_t>(slot)].Call, c) < 0;
      });
  return it != byCall_.end() && t_.stations[static_cast<size_t>(*it)].Call == call;
}

int16_t ListCheck::Find(std::string_view call) const {
  if (!inOrder_ || CompareText(t_.stations[0].Call, call) >= 0)
    return LookUp(t_, m_.stationsTaken, call);
  auto it = firstPlace_.find(call);
  return it == firstPlace_.end() ? 0 : it->second;
}

bool ListCheck::Beyond(std::string_view call) const { return beyondCalls_.count(KeyOf(call)) > 0; }

void ListCheck::ReadLinks(const ListSource& src) {
  links_ = &src;
  m_.linkLines = m_.connectionsBound = 0;
  m_.linksOfCall.clear();
  linksLost_.clear();
  boundAt_.clear();
  namedAt_.clear();
  connectionsForgotten_ = false;
  ReadList(src, m_.droppedLinkLines, m_.firstDroppedLinkLine, linkSkipped_,
           [this](const std::string& line, int n, Place at) { LinkLine(line, n, at); });
}

void ListCheck::LinkLine(const std::string& line, int lineNo, Place at) {
  std::string_view rest;
  LinkFields fields = SplitLinkLine(line, cleaned_, rest, link_);
  std::string_view callA = fields.callA, callB = fields.callB, status = fields.status,
                   stand = fields.stand, baud = rest;
  CheckedLink& link = link_;
  ++m_.linkLines;
  link.line = lineNo;
  link.a = Find(link.callA);
  link.b = Find(link.callB);
  if (eachLink_ && f_ == &findings_) eachLink_(link);  // not in the first reading
  if (link.bound()) {
    ++m_.connectionsBound;
    ++m_.linksOfCall[link.callA];
    if (link.callB != link.callA) ++m_.linksOfCall[link.callB];
    // The build's next free slot after this connection; it stops once that reaches MaxLinks.
    int next = 2 * m_.connectionsBound + 1;
    if (next >= t_.MaxLinks && next - 2 < t_.MaxLinks) {
      f_->Error(at,
                "Linktabelle voll: HOPBUILD bricht hier ab (\" Zu viele Links!\", h\x94"
                "chstens " +
                    Counted((t_.MaxLinks - 2) / 2, "Link", "Links") + ")");
      m_.buildStops = true;
    }
    if (m_.connectionsBound == kViewerLinkRecords / 2 + 1)
      f_->Error(at, "Link " + std::to_string(kViewerLinkRecords / 2 + 1) +
                        ": hopwatch l\x84"
                        "dt h\x94"
                        "chstens " +
                        std::to_string(kViewerLinkRecords) + " Link-Datens\x84tze (" +
                        std::to_string(kViewerLinkRecords / 2) + " Links) und " +
                        std::to_string(kViewerStations) + " Eintr\x84ge");
  }
  CheckTwice(link, at);
  if (IsCommentAfterBlanks(line)) return;
  LinkCall(link, callA, 'A', at);
  LinkCall(link, callB, 'B', at);
  if (!callA.empty() && link.callA == link.callB)
    f_->Error(at, "Link von " + CallText(link.callA) + " zu sich selbst");
  int count = FieldCount(line);
  if (count != 5) {
    std::string text = "Linkzeile mit " + std::to_string(count) + " statt 5 Feldern";
    if (count == 4) text += ": das 4. Feld gilt als Baudrate, der Stand bleibt leer";
    if (count > 5) text += ": die Baudrate wird 1200";
    f_->Error(at, text);
    return;
  }
  if (!status.empty() && std::string_view("OPTDWI").find(status[0]) == std::string_view::npos)
    f_->Error(at, "unbekannter Status " + Quoted(status) + ": gelesen als OK (in Betrieb)");
  if (!stand.empty() && !IsDate(stand))
    f_->Error(at, "Stand " + Quoted(stand) + " ist kein Datum JJMM mit einem Monat 01 bis 12");
  if (!baud.empty() && !ValidBaudNumber(baud))
    f_->Error(at, "Baudrate " + Quoted(baud) + " ist keine Zahl: gelesen als 1200");
}

void ListCheck::LinkCall(const CheckedLink& link, std::string_view field, char which, Place at) {
  const std::string& call = which == 'A' ? link.callA : link.callB;
  bool found = (which == 'A' ? link.a : link.b) != 0;
  std::string name = std::string("Rufzeichen ") + which;
  if (field.empty()) {
    f_->Error(at, name + " fehlt: der Link wird nicht gelesen");
    return;
  }
  if (field.size() > 9)
    f_->Error(
        at, name + " " + Quoted(field) + " l\x84nger als 9 Zeichen: gesucht wird " + Quoted(call));
  if (found) return;
  std::string what = CallText(call) + " (" + name + ")";
  if (Taken(call)) {
    ++linksLost_[call];
    f_->Error(at, what +
                      " wird wegen der Reihenfolge der Stationsliste nicht gefunden: der Link wird "
                      "nicht gelesen");
  } else if (Beyond(call)) {
    f_->Error(at, what + " steht hinter dem " + std::to_string(m_.stationsTaken) +
                      ". Eintrag der Stationsliste, den HOPBUILD nicht mehr liest: der Link wird "
                      "nicht gelesen");
  } else if (beyondForgotten_) {
    // Beyond the calls remembered of the lines beyond the table: true either way.
    f_->Error(at, what + " steht nicht unter den " + std::to_string(m_.stationsTaken) +
                      " Eintr\x84gen, die HOPBUILD liest: der Link wird nicht gelesen");
  } else {
    f_->Error(at, what + " steht nicht in der Stationsliste: der Link wird nicht gelesen");
  }
}

// The lines out of order: those outside a longest run of calls in ascending order (equal calls
// allowed). Of several such runs the one is taken that keeps the earlier of two lines, so that
// of two swapped lines the second is named, as the build's warning names it. Each is named
// once, with the call it belongs behind.
void ListCheck::CheckStationOrder() {
  if (inOrder_) return;
  const int n = m_.stationsTaken;
  auto call = [&](int slot) -> const std::string& {
    return t_.stations[static_cast<size_t>(slot)].Call;
  };
  // From the end: a longest run in descending order of the list read backwards.
  std::vector<int> tails, prev(static_cast<size_t>(n) + 1, 0);
  for (int s = n; s >= 1; --s) {
    auto it = std::upper_bound(tails.begin(), tails.end(), s, [&](int x, int tail) {
      return CompareText(call(x), call(tail)) > 0;
    });
    if (it != tails.begin()) prev[static_cast<size_t>(s)] = *(it - 1);
    if (it == tails.end())
      tails.push_back(s);
    else
      *it = s;
  }
  if (tails.empty()) return;
  std::vector<char> kept(static_cast<size_t>(n) + 1, 0);
  std::vector<int> run;
  // Followed from its first line: ascending slots, and so ascending calls.
  for (int s = tails.back(); s != 0; s = prev[static_cast<size_t>(s)]) {
    kept[static_cast<size_t>(s)] = 1;
    run.push_back(s);
  }
  if (static_cast<int>(run.size()) == n) return;
  // What the order costs: the calls that FindStation misses, and their links.
  std::vector<int> lost;
  int lostLinks = 0;
  for (size_t i = 0; i < byCall_.size(); ++i) {
    int slot = byCall_[i];
    if (i > 0 && call(byCall_[i - 1]) == call(slot)) continue;
    if (LookUp(t_, n, call(slot)) != 0) continue;
    lost.push_back(slot);
    auto links = linksLost_.find(call(slot));
    if (links != linksLost_.end()) lostLinks += links->second;
  }
  bool first = true;
  for (int s = 1; s <= n; ++s) {
    if (kept[static_cast<size_t>(s)]) continue;
    Place at = StationAt(s);
    // The last line of the run whose call is not greater.
    auto it = std::upper_bound(run.begin(), run.end(), s,
                               [&](int x, int r) { return CompareText(call(x), call(r)) < 0; });
    std::string text;
    if (it == run.begin()) {
      text = CallText(call(s)) +
             " nicht in alphabetischer Reihenfolge: geh\x94rt an den Anfang, vor " +
             CallText(call(run.front())) + " (" + f_->Ref(at, StationAt(run.front())) + ")";
    } else {
      int before = *(it - 1);
      if (call(before) == call(s))
        text = "Eintrag von " + CallText(call(s)) + " steht nicht bei den anderen (" +
               f_->Ref(at, StationAt(before)) + ")";
      else
        text = CallText(call(s)) + " nicht in alphabetischer Reihenfolge: geh\x94rt hinter " +
               CallText(call(before)) + " (" + f_->Ref(at, StationAt(before)) + ")";
    }
    if (first && !lost.empty())
      text += "; die Reihenfolge kostet " +
              Counted(static_cast<int>(lost.size()), "Station", "Stationen") +
              " bei der Suche und " + Counted(lostLinks, "Link", "Links");
    first = false;
    f_->Later(at, Grade::kError, text);
  }
  for (int slot : lost) {
    auto links = linksLost_.find(call(slot));
    int count = links == linksLost_.end() ? 0 : links->second;
    f_->Later(StationAt(slot), Grade::kError,
              CallText(call(slot)) +
                  " wird wegen der Reihenfolge nicht gefunden: hopwatch kennt die Station nicht, " +
                  Counted(count, "Link geht", "Links gehen") + " verloren");
  }
}

// Two entries of one call with the same entry number.
void ListCheck::CheckEntries() {
  for (size_t i = 1; i < byCall_.size(); ++i) {
    const StationRecord& r = t_.stations[static_cast<size_t>(byCall_[i])];
    for (size_t j = i; j-- > 0;) {
      const StationRecord& other = t_.stations[static_cast<size_t>(byCall_[j])];
      if (other.Call != r.Call) break;
      if (other.EntryNo == r.EntryNo) {
        Place at = StationAt(byCall_[i]);
        f_->Later(at, Grade::kError,
                  "Eintragsnummer " + std::to_string(r.EntryNo) + " von " + CallText(r.Call) +
                      " doppelt (schon in " + f_->Ref(at, StationAt(byCall_[j])) + ")");
        break;
      }
    }
  }
}

// The same connection twice, in either order. Bound links are told apart by their station
// numbers, the others by their calls (one pair of calls always binds alike). Said after all other
// findings of the line, with the line that gave the connection first.
void ListCheck::CheckTwice(const CheckedLink& l, Place at) {
  int first = 0;
  if (l.bound()) {
    uint32_t low = static_cast<uint16_t>(std::min(l.a, l.b)),
             high = static_cast<uint16_t>(std::max(l.a, l.b));
    auto [it, added] = boundAt_.try_emplace(low << 16 | high, l.line);
    if (!added) first = it->second;
    if (added && boundAt_.size() + namedAt_.size() > kRememberedConnections) {
      boundAt_.erase(it);
      Forget(at);
    }
  } else if (l.callA.find_first_not_of(' ') != std::string::npos &&
             l.callB.find_first_not_of(' ') != std::string::npos) {
    CallKey a = KeyOf(l.callA), b = KeyOf(l.callB);
    auto [it, added] = namedAt_.try_emplace(CallPair{std::min(a, b), std::max(a, b)}, l.line);
    if (!added) first = it->second;
    if (added && boundAt_.size() + namedAt_.size() > kRememberedConnections) {
      namedAt_.erase(it);
      Forget(at);
    }
  }
  if (first == 0) return;
  f_->Later(at, Grade::kError,
            "Verbindung " + CallText(l.callA) + " - " + CallText(l.callB) + " doppelt (schon in " +
                f_->Ref(at, links_->At(first)) + ")");
}

// The table of connections is full: a connection not in it is not looked for twice.
void ListCheck::Forget(Place at) {
  if (connectionsForgotten_) return;
  connectionsForgotten_ = true;
  f_->Later(at, Grade::kNote,
            "mehr als " + std::to_string(kRememberedConnections) +
                " verschiedene Verbindungen: ab hier werden nur diese noch auf doppelte Zeilen "
                "gepr\x81"
                "ft");
}

void ListCheck::Run(const ListSource& stations, const ListSource& links) {
  // First reading: the station table and what the order costs; the link list only when the
  // order costs links. The station list's own findings are kept while they are few.
  FindingList first = FindingList::KeepingUpTo(findings_.names(), kFirstReadingBytes);
  f_ = &first;
  ReadStations(stations);
  SwitchToLinkTable(t_);
  f_ = &quiet_;
  if (!inOrder_) ReadLinks(links);
  f_ = &findings_;
  CheckBeyond();
  CheckStationOrder();
  CheckEntries();
  // With the findings: the station list's kept ones, or the list read again; then the links.
  if (first.kept())
    first.PassTo(findings_);
  else
    ReadStations(stations);
  ReadLinks(links);
  m_.skippedLines = stationSkipped_ + linkSkipped_;
}

}  // namespace

void CheckFileStart(const LineFacts& facts, Place at, FindingList& findings) {
  if (facts.byteOrderMark)
    findings.Note(at,
                  "Datei beginnt mit einer Byte Order Mark (UTF-8, EF BB BF): sie wird "
                  "\x81"
                  "bersprungen");
}

void CheckLineText(const std::string& line, const LineFacts& facts, Place at,
                   FindingList& findings) {
  int controls = 0, first = 0;
  for (char ch : line) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) {
      if (controls++ == 0) first = c;
    }
  }
  if (controls > 0) {
    std::string text = "Steuerzeichen (Code " + std::to_string(first) + ")";
    if (controls > 1) text += " und " + std::to_string(controls - 1) + " weitere";
    text += " in der Zeile: kein Text in Codepage 437";
    if (first == 9) text += ", ein Tabulator z\x84hlt nicht als Leerzeichen";
    findings.Error(at, text);
  }
  if (facts.utf8 && facts.unmapped > 0)
    findings.Error(at, "Zeile in UTF-8 gelesen: " + Counted(facts.unmapped, "Zeichen", "Zeichen") +
                           " ohne Form in Codepage 437 als \"?\" gelesen");
  else if (facts.utf8)
    findings.Note(at, "Zeile in UTF-8 gelesen und in Codepage 437 umgesetzt");
  if (facts.mixedUtf8)
    findings.Error(at,
                   "UTF-8 gemischt mit Codepage 437: die Zeile wird als Codepage 437 gelesen, "
                   "ihre UTF-8-Zeichen werden verf\x84lscht");
  if (facts.cut) findings.Error(at, "Zeile l\x84nger als 255 Zeichen: der Rest wird nicht gelesen");
}

ListsModel CheckLists(BuilderTables& t, const ListSource& stations, const ListSource& links,
                      FindingList& findings, const LinkLineVisitor& eachLink) {
  ReserveTables(t);
  t.stations[0].Call = "?";
  ListCheck check(t, findings, eachLink);
  check.Run(stations, links);
  return std::move(check.model());
}

void ForEachLinkLine(const std::string& path, const std::string& name,
                     const LinkLineVisitor& each) {
  TextFileReader reader;
  if (int err = reader.Open(path); err != 0) ThrowRuntimeError(err, "open", name);
  std::string line, cleaned;
  std::string_view rest;
  CheckedLink link;
  for (int lineNo = 1;; ++lineNo) {
    reader.ReadLine(line);
    if (!IsCommentLine(line) && line.find(',') != std::string::npos) {
      SplitLinkLine(line, cleaned, rest, link);
      link.line = lineNo;
      each(link);
    }
    if (reader.AtEnd()) break;
  }
}

}  // namespace hop
