// The dry run's report of its update file, line by line: what each update line does (adds,
// changes, removes, and the fields that change), or why it does nothing; where the run stops;
// the lines that are no update lines.
#include <algorithm>

#include "builder/check_line_text.h"
#include "builder/dry_runner.h"
#include "builder/fields.h"
#include "builder/read_link_list.h"
#include "builder/update_line.h"
#include "common/codes.h"
#include "common/cp437.h"
#include "common/text_reader.h"

namespace hop {
namespace {

// Takes off blanks at both ends, no other white space. Text that is empty or all blanks becomes
// "leer", so that a change from or to an empty field can still be read: "leer -> JO31".
std::string Trimmed(std::string_view text) {
  size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return "leer";
  size_t end = text.find_last_not_of(' ');
  return std::string(text.substr(begin, end - begin + 1));
}

// Equal values add nothing, so text stays empty when no field differs. A second change is set off
// with a comma: "Status A -> B, Baudrate 1200 -> 9600".
void AddChange(std::string& text, std::string_view field, const std::string& before,
               const std::string& after) {
  if (before == after) return;
  text += text.empty() ? "" : ", ";
  text += std::string(field) + " " + before + " -> " + after;
}

// The fields of a station entry that differ, as the list shows them.
std::string StationChanges(const StationRecord& o, const StationTexts& ot, const StationRecord& n,
                           const StationTexts& nt) {
  // Most fields are compared as trimmed text, so a difference in outer blanks alone does not show
  // here, though the caller's comparison of the records may have found one.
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

// Compares only the fields shown; the two ends are left out. An empty result therefore does not
// mean equal records, and LinkAfter treats that case on its own.
std::string LinkChanges(const LinkRecord& o, const LinkRecord& n) {
  std::string text;
  AddChange(text, "Status", Trimmed(StatusWritten(o.Status)), Trimmed(StatusWritten(n.Status)));
  AddChange(text, "Stand", Trimmed(o.Stand), Trimmed(n.Stand));
  AddChange(text, "Baudrate", std::to_string(o.Baud), std::to_string(n.Baud));
  return text;
}

// Text that starts like an update line but is none: wrong case, blanks between the letters.
bool LooksLikeUpdateLine(std::string_view line) {
  // Six characters leave room for three blanks among the three that count: "a s : X" gives "AS:"
  // and matches, while "a  s  :" is cut before the colon and does not. Correct update lines match
  // too, so the caller has to sort them out first.
  std::string compact = Upcased(RemoveBlanks(line.substr(0, 6)));
  return compact.size() >= 3 && std::string_view("AMD").find(compact[0]) != std::string::npos &&
         (compact[1] == 'S' || compact[1] == 'L') && compact[2] == ':';
}

}  // namespace

// The line that stops the run never gets to StationAfter or LinkAfter, so it is counted here, as
// one without effect. Being an error, it also makes the exit status 1.
void DryRunner::Stopped(const ProgramExit& e, const char* table, const char* written) {
  stopped_ = true;
  summary_ = "; der Update-Lauf bricht in " + report_.Ref(U(0), U(current_)) + " ab";
  ++inert_;
  std::string text = "hier bricht der Update-Lauf ab (Exit-Status " + std::to_string(e.status) +
                     "): die " + table + " ist voll, " + written;
  report_.Error(U(current_), text);
}

// Finds out what the line did by comparing t_, the state after it, with stations_ and texts_, the
// state before. Only the slots of the line's call are compared; a new entry shows by StationCount
// having grown. Setting current_ to 0 first keeps a later stop from being blamed on this line.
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
    // The texts are kept apart from the record, so a change of QTH or Infos alone shows only in
    // the second comparison.
    if (r == o && t_.texts[static_cast<size_t>(i)] == texts_[static_cast<size_t>(i)]) continue;
    (r.Call.empty() && !o.Call.empty() ? removed : changed).push_back(i);
  }
  if (text[0] == 'D') {
    // StationInert does its own counting, so this way out must not reach ++acting_ below.
    if (removed.empty()) return StationInert(line, text);
    // The call comes from the saved state, since removing has emptied it in the table. The link
    // count is likewise that of the lists before the run, so links added or removed by update
    // lines do not alter it.
    std::string call = stations_[static_cast<size_t>(removed[0])].Call;
    auto counted = old_.linksOfCall.find(call);
    int links = counted == old_.linksOfCall.end() ? 0 : counted->second;
    std::string report = "entfernt " + CallText(call) + " mit " +
                         Counted(static_cast<int>(removed.size()), "Eintrag", "Eintr\x84gen") +
                         " und " + Counted(links, "Link", "Links");
    if (EntryText(text).find(',') != std::string::npos)
      report += " (alle Eintr\x84ge: das Zeichen nach dem Komma w\x84hlt keinen aus)";
    report_.Report(U(line), report);
    // Kept so that Unknown can name this line when a later one asks for the station, and so that
    // LinkPass does not report the station's links as errors.
    removedAt_[call] = line;
  } else if (now > before) {
    // The new entry is in the last slot. Others counts the earlier slots that still carry the same
    // call, so entries removed before do not count: with one left, others is 1 and the report says
    // there are now 2.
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
    // Findings about the new entry are to point to the update line. The call is then taken out of
    // removedAt_, as a station added again is no longer a removed one.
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
  // The saved state has to follow the table, or the next line would be given the changes of this
  // one as well.
  changed.insert(changed.end(), removed.begin(), removed.end());
  KeepStations(changed);
}

// A removal by this update file goes before the plain statement that the call is not in the list,
// since it names the line responsible.
std::string DryRunner::Unknown(const std::string& call) const {
  auto removed = removedAt_.find(call);
  if (removed != removedAt_.end())
    return CallText(call) + " ist entfernt (" + report_.Ref(U(0), U(removed->second)) + ")";
  return CallText(call) + " steht nicht in der Stationsliste";
}

// Works out the reason from the text of the line alone, as the tables show no change. The first
// two cases are errors; a change to values already there is only a note, yet all three count as
// lines without effect.
void DryRunner::StationInert(int line, const std::string& text) {
  ++inert_;
  std::string e = EntryText(text);
  if (text[0] == 'D') {
    std::string call = Upcased(RemoveBlanks(e));
    // Drops the comma and the one character after it, then pads to nine: "XX1YY,2" becomes "XX1YY"
    // and four blanks. The padding matters for the lookup in removedAt_, which compares whole
    // strings.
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

// Like StationAfter, but over the slots in lineSlots_, with links_ as the state before the line. A
// removed link is known by its From having gone to 0.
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
  // Brings linkFrom_ to the size the table had before this line, so that the slots written below
  // are sure to exist.
  linkFrom_.resize(static_cast<size_t>(before) + 1, Place{kLinkFile, 0});
  if (text[0] == 'D' && !removed.empty()) {
    const LinkRecord& o = links_[static_cast<size_t>(removed[0])];
    report_.Report(U(line), "entfernt den Link " + CallOf(o.From) + " - " + CallOf(o.To));
    // The smaller station number goes first in the key, so the link is found again whichever end a
    // later line names first. The numbers come from the saved state, the table's From being 0 by
    // now.
    removedLinkAt_[LinkKey(std::min(o.From, o.To), std::max(o.From, o.To))] = line;
    ++acting_;
  } else if (text[0] != 'D' && now > before) {
    // A new link takes the last two slots, now - 1 and now; the report uses the first of them.
    const LinkRecord& r = t_.links[static_cast<size_t>(now - 1)];
    if (r.From == r.To) {
      ++inert_;
      report_.Error(U(line), "neuer Link von " + CallOf(r.From) +
                                 " zu sich selbst: er kommt nicht in die Linkliste");
    } else {
      ++acting_;
      report_.Report(U(line), "neuer Link " + CallOf(r.From) + " - " + CallOf(r.To));
    }
    // Done for a link of a station to itself as well: it does not get into the list but does take
    // slots, and the later ones have to keep their numbers.
    linkFrom_.resize(static_cast<size_t>(now) + 1, U(line));
  } else if (text[0] != 'D' && !changed.empty()) {
    const LinkRecord& r = t_.links[static_cast<size_t>(changed[0])];
    std::string changes = LinkChanges(links_[static_cast<size_t>(changed[0])], r);
    std::string link = CallOf(r.From) + " - " + CallOf(r.To);
    for (int i : changed) linkFrom_[static_cast<size_t>(i)] = U(line);
    // The records differ but no shown field does, so the line counts as without effect. Its slots
    // are still passed to KeepLinks below, since the table did change.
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

// Checks in a fixed order, each test relying on the ones before: the form of a DL line, then
// whether both stations exist, then whether the link does. What passes them all can only be a new
// or changed link whose calls hold blanks.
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
  // TakeField also takes the field off rest, so A has to be read before B. In a DL line one comma
  // is certain by now, and B is all that is left. Both are fitted to nine characters for the
  // lookup.
  std::string callA = FitText(TakeField(rest), 9);
  std::string callB = FitText(text[0] == 'D' ? rest : TakeField(rest), 9);
  int16_t a = FindStationInTable(t_, callA), b = FindStationInTable(t_, callB);
  if (a == 0 || b == 0) {
    // With both ends unknown only A is named. An empty call is reported as missing, not as absent
    // from the station list.
    std::string why = CallText(a == 0 ? callA : callB) == "(leer)"
                          ? std::string("Rufzeichen ") + (a == 0 ? "A" : "B") + " fehlt"
                          : Unknown(a == 0 ? callA : callB);
    report_.Error(U(line), "ohne Wirkung: " + why);
    return;
  }
  if (text[0] == 'D') {
    std::string why =
        "kein Link " + CallText(callA) + " - " + CallText(callB) + " in der Linkliste";
    // The key is built with the smaller number first, as LinkAfter stored it; otherwise a removal
    // written the other way round would not be found.
    auto removed = removedLinkAt_.find(LinkKey(std::min(a, b), std::max(a, b)));
    if (removed != removedLinkAt_.end())
      why += " (entfernt in " + report_.Ref(U(line), U(removed->second)) + ")";
    report_.Error(U(line), "ohne Wirkung: " + why);
    return;
  }
  // The change found no link and the addition took the fields with their blanks.
  std::string raw = Upcased(EntryText(text));
  std::string rawA = TakeField(raw), rawB = TakeField(raw);
  // A is tried first, so with blanks in both calls only A is named. If A is found as written, the
  // fault has to lie in B, which is not looked up again.
  const char* which = FindStationInTable(t_, rawA) == 0 ? "A" : "B";
  report_.Error(U(line), std::string("ohne Wirkung: Leerzeichen in Rufzeichen ") + which + " " +
                             Quoted(*which == 'A' ? rawA : rawB) +
                             ": ein neuer Link beh\x84lt die Leerzeichen der Zeile");
}

// The lines of the update file that are no update lines, and the text of every line.
void DryRunner::CheckUpdateFileText() {
  TextFileReader reader;
  // Run has opened this file before, so a failure now is a runtime error and not the message for
  // an update file that cannot be used.
  if (int err = reader.Open(updateFile_); err != 0) ThrowRuntimeError(err, "open", updateName_);
  std::string line;
  for (int n = 1;; ++n) {
    // Reading comes before the test for the end, so a last line without a line end is still
    // checked.
    reader.ReadLine(line);
    CheckFileStart(reader.lastLine(), U(n), report_);
    if (!IsCommentLine(line)) {
      CheckLineText(line, reader.lastLine(), U(n), report_);
      std::string text = WithoutLeadingBlanks(line);
      // Real update lines get only the text checks here; what they do is left to StationAfter and
      // LinkAfter, so none is counted twice. Leading blanks do not keep a line from being one.
      bool update = IsUpdateLineOfKind(text, 'S') || IsUpdateLineOfKind(text, 'L');
      if (!update && !text.empty()) {
        // IsCommentLine has already turned this line down, so the sign can stand first only
        // because the blanks before it were taken off.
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
          // Other text is a note and leaves inert_ alone: the summary counts only lines that were
          // or seem meant to do something.
          report_.Note(U(n),
                       "keine Update-Zeile, wird \x81"
                       "bersprungen");
        }
      }
    }
    if (reader.AtEnd()) break;
  }
}

}  // namespace hop
