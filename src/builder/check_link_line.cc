// The findings of a link line: its calls as the lookups take them, its number of fields, its
// status, date and baud rate, the build's table limits, and the same connection given twice.
#include <algorithm>

#include "builder/fields.h"
#include "builder/link_updates.h"
#include "builder/list_check.h"

namespace hop {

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

}  // namespace hop
