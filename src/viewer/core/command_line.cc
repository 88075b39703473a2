// The viewer's banner and the readings of a single parameter: option, frequency, call, locator,
// prefix.
#include "viewer/core/command_line.h"

#include "common/cp437.h"
#include "viewer/core/fast_file.h"
#include "viewer/core/searches.h"
#include "viewer/core/station_report.h"
#include "viewer/core/statistics_help.h"
#include "viewer/geo/locator_query.h"

namespace hop {

// Turns one command-line parameter into a query and answers it. RunSingleQuery upper-cases the
// parameter, fits it to 9 characters in QueryText and tries its readings in turn; the first that
// accepts it gives the answer and sets answered. The checks look at the blanks that follow a short
// text, so the fitting must come before them.
std::string ViewerBanner() {
  return "HOPWATCH V" HOP_VERSION
         " - Auskunft \x81"
         "ber das Packet-Radio-Netz";
}

// Consumes blanks, a sign and digits in one pass without converting a value. A point makes the
// digits optional, so "5.", ".5" and "." all pass; an exponent letter must have a character after
// it.
NumberScan ScanViewerNumber(std::string_view text) {
  size_t i = 0;
  auto at = [&](size_t k) { return k < text.size() ? text[k] : '\0'; };
  auto isDigit = [&](size_t k) { return k < text.size() && text[k] >= '0' && text[k] <= '9'; };
  auto digits = [&] {
    size_t start = i;
    while (isDigit(i)) ++i;
    return i > start;
  };
  while (at(i) == ' ') ++i;
  if (at(i) == '+' || at(i) == '-') ++i;
  bool whole = digits();
  if (at(i) == '.') {
    ++i;
    digits();
  } else if (!whole) {
    return {i, false};
  }
  if (at(i) == 'E' || at(i) == 'e') {
    ++i;
    if (i >= text.size()) return {i, false};
    if (at(i) == '+' || at(i) == '-') {
      ++i;
      if (i >= text.size()) return {i, false};
    }
    digits();
  }
  return {i, true};
}

namespace {

// Nine digits fill the field and leave no blank, so they are no frequency.
bool IsFrequency(const std::string& query) {
  NumberScan scan = ScanViewerNumber(query);
  return scan.end < query.size() && query[scan.end] == ' ';
}

// The third and fourth characters must both be consumed as a number and the first blank must stand
// at index 6, as in "JN48QM   ".
bool IsLocator(const std::string& query) {
  NumberScan square = ScanViewerNumber(query.substr(2, 2));
  return square.ok && square.end == 2 && query.find(' ') == 6;
}

bool IsPrefix(const std::string& query) {
  return query.substr(0, 6).find(' ') != std::string::npos;
}

}  // namespace

void RunSingleQuery(Viewer& v) {
  const std::string& param = v.args.at(0);
  v.QueryText = Upcased(FitText(param, 9));
  if (v.QueryText[0] == '/') {
    std::string option = Upcased(param);
    if (option == "/STAT") ShowStatistics(v);
    if (option == "/?") ShowHelp(v, 0);
    v.answered = true;
    return;
  }
  if (IsFrequency(v.QueryText)) {
    ListByFrequency(v);
    v.answered = true;
    return;
  }
  if (ShowStationInfo(v)) {
    v.answered = true;
    return;
  }
  if (IsLocator(v.QueryText)) {
    ShowLocator(v);
    v.answered = true;
    return;
  }
  if (IsPrefix(v.QueryText) && ListByPrefix(v)) {
    v.answered = true;
    return;
  }
  v.out.Line("Keine Information gefunden");
  v.out.Line();
}

}  // namespace hop
