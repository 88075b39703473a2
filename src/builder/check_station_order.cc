// The findings that need the whole station list: the lines beyond the build's table, the lines
// out of order with what the order costs the lookups, two entries of one call with one number.
#include <algorithm>
#include <vector>

#include "builder/list_check.h"
#include "common/find_station.h"

namespace hop {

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

}  // namespace hop
