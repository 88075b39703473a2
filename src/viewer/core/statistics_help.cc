// The statistics line pair and the usage and menu help texts.
#include "viewer/core/statistics_help.h"

#include <string>

namespace hop {

// Formats the station and link counts from v.fast against their caps, plus the largest free block
// of the memory budget, then delivers the two lines in the form the output mode needs. It loads
// nothing itself: on a Viewer that has not loaded a file both counts show as their initial 0.
void ShowStatistics(Viewer& v) {
  std::string counts = "Anzahl der Eintr\x84ge: " + std::to_string(v.fast.StationCount) +
                       " (max: " + std::to_string(kViewerStationCap) +
                       ") - Anzahl der Links: " + std::to_string(v.fast.LinkCount) +
                       " (max: " + std::to_string(kViewerLinkCap) + ")";
  // M is a 32-bit figure.
  int64_t free = v.budget.LargestFreeBlock();
  // Clamped while still 64 bits wide: 3000000000 free bytes are shown as 2147483647.
  if (free > 2147483647) free = 2147483647;
  std::string memory = "Freier Speicher: noch " + std::to_string(free) + " Bytes ";
  if (v.out.RemoteMode) {
    // Both lines go out as one hand-over, with "\r" as the line end and a space before the first
    // one. Replace drops whatever was still pending in the buffer, so the answer does not start
    // with leftover text.
    v.out.Replace("\r" + counts + " \r" + memory + "\r");
    v.out.Send();
    return;
  }
  v.out.Line(counts);
  v.out.Line(memory);
  v.out.Line();
}

namespace {

// The bytes are code page 437. A hex escape takes in every hex digit after it, so a literal is
// split where the next letter is one: "\x84" "fix" keeps the f out of the escape, while "\x84ge"
// needs no split. Only a comma ends a line of the table.
constexpr const char* kUsage[] = {
    "Anleitung: - HOPWATCH <Call>        : Infos zu <Call>",
    "           - HOPWATCH <Pr\x84"
    "fix>      : Liste von Calls gem\x84\xE1 Pr\x84"
    "fix",
    "           - HOPWATCH <QRG.xxx>     : Liste von Calls auf QRG",
    "           - HOPWATCH <Locator>     : Umrechnung WW-Locator in Grad",
    "           - HOPWATCH <1> <2>       : Route von <1> zu <2>",
    "           - HOPWATCH <1> <2> <3>   : Route von <1> zu <2>,",
    "                                      die nicht via <3> f\x81hrt",
    "           - HOPWATCH <1> <2> <3/4> : Route von <1> zu <2>,",
    "                                      die nicht via Link <3/4> f\x81hrt",
    "             Bis zu 15 \"Nicht-VIA\"-Angaben sind m\x94glich !",
};

// Each inner list is one hand-over; a leading "\r" where the block begins with one.
const std::vector<std::vector<std::string>> kMenuHelp[] = {
    {{"\r", "Info : Menue zur Abfrage von Rufzeichen, Frequenzen etc...",
      "Route: Menue zur Pfad-Berechnung von Digi zu Digi", "Stat : Statistik zur Speicherbelegung",
      "Quit : HOP-WATCH beenden"}},
    {{"\r", "Call  : Alle Informationen zu Call", "Prefix: Liste von Calls gem\x84\xE1 Prefix",
      "Freq  : Liste von Calls auf QRG", "Loc   : Umrechnung WW-Locator in Grad",
      "Main  : R\x81"
      "ckkehr ins Hauptmenu"}},
    {{"\r", "Start  : StartCall f\x81r Routenberechnung",
      "End    : ZielCall einer Route und Berechnung,"},
     {"",
      "Not_Via: Ausschlie\xE1"
      "en von Digi <Call> oder",
      "         Linkstrecke <Call1/Call2> mit Neuberechnung",
      "         Bis zu 15 \"Nicht-VIA\"-Angaben sind m\x94glich !",
      "         L\x94schen der Not_Via-Liste mit leerer Eingabe."},
     {"",
      "Main   : R\x81"
      "ckkehr ins Hauptmenu"}},
};

}  // namespace

// The menu number selects a text in remote mode only; the console gets the same usage lines for
// every value.
void ShowHelp(Viewer& v, int menu) {
  if (!v.out.RemoteMode) {
    for (const char* line : kUsage) v.out.Line(line);
    v.out.Line();
    return;
  }
  // kMenuHelp has the three entries 0 to 2. Another number returns before the buffer is touched,
  // so nothing is sent.
  if (menu < 0 || menu > 2) return;
  for (const std::vector<std::string>& block : kMenuHelp[menu]) {
    // The first string is the block's prefix and gets no "\r" of its own, so every block needs
    // one, even if empty: {"", "Main..."} becomes "Main...\r".
    std::string text = block[0];
    for (size_t i = 1; i < block.size(); ++i) text += block[i] + "\r";
    // Each block must be sent before the next Replace overwrites it; menu 2 therefore makes three
    // hand-overs.
    v.out.Replace(text);
    v.out.Send();
  }
}

}  // namespace hop
