// RunRouteQuery: the route from word 1 to word 2 of the command line around the not-via items
// of words 3..m and of the not-via file; a word 2 that is no call serves as a prefix, and the
// routes to the first ten stations beginning with it are printed.
#include "viewer/route/route_query.h"

#include <algorithm>

#include "common/cp437.h"
#include "viewer/core/fast_file.h"
#include "viewer/route/not_via.h"
#include "viewer/route/route_report.h"

namespace hop {
namespace {

constexpr int kRoutesPerPrefix = 10;
constexpr size_t kCallLength = 9;
constexpr size_t kShortestPrefix = 4;

// Word i of the command line, counted from 1; empty beyond the last.
std::string Word(const Viewer& v, int i) {
  return i >= 1 && i <= static_cast<int>(v.args.size()) ? v.args[i - 1] : std::string();
}

// The last word that can hold an item; never below 2.
int LastItemWord(const Viewer& v) {
  int m = static_cast<int>(v.args.size());
  if (Word(v, m) == "C") --m;
  if (m - 1 >= 1 && Word(v, m - 1).size() < 2) m -= 3;
  return std::max(m, 2);
}

// Word 2 as a prefix: four to eight characters, upper case; empty when it gives none.
std::string DestinationPrefix(const Viewer& v) {
  std::string word = Word(v, 2);
  if (word.size() < kShortestPrefix) return std::string();
  std::string text = Upcased(FitText(word, kCallLength));
  size_t blank = text.find(' ');
  return blank == std::string::npos ? std::string() : text.substr(0, blank);
}

bool BeginsWith(const std::string& call, const std::string& prefix) {
  return call.compare(0, prefix.size(), prefix) == 0;
}

// First index place whose call begins with the prefix, or 0.
int FirstWithPrefix(const Viewer& v, const std::string& prefix) {
  int count = std::min<int>(v.fast.StationCount, static_cast<int>(v.fast.StationIndex.size()) - 1);
  for (int n = 1; n <= count; ++n) {
    if (BeginsWith(v.fast.StationIndex[n].Call, prefix)) return n;
  }
  return 0;
}

void RunPrefixRoutes(Viewer& v, const std::string& prefix, int first) {
  int count = std::min<int>(v.fast.StationCount, static_cast<int>(v.fast.StationIndex.size()) - 1);
  int routes = 0;
  int n = first;
  while (true) {
    v.route.RouteDestination = static_cast<int16_t>(n);
    ComputeRoute(v);
    v.out.Line();
    v.out.Line();
    ++routes;
    const std::string& used = v.fast.StationIndex[n].Call;
    int next = n + 1;
    while (next <= count && v.fast.StationIndex[next].Call == used) ++next;
    if (next > count || !BeginsWith(v.fast.StationIndex[next].Call, prefix)) return;
    if (routes == kRoutesPerPrefix) {
      v.out.Line("So, nun reichts aber...");
      return;
    }
    n = next;
  }
}

}  // namespace

void RunRouteQuery(Viewer& v) {
  v.route.RouteStart = static_cast<int16_t>(FindStation(v, FitText(Word(v, 1), kCallLength)));
  v.route.RouteDestination = static_cast<int16_t>(FindStation(v, FitText(Word(v, 2), kCallLength)));
  int m = LastItemWord(v);
  v.route.NotVia.ClearAll();
  v.route.NotVia.EntryCount = 2;
  for (int i = 3; i <= m; ++i) AddNotViaItem(v, Word(v, i));
  LoadNotViaFile(v);
  v.answered = true;

  if (v.route.RouteDestination != 0 || v.route.RouteStart == 0) {
    ComputeRoute(v);
    v.out.Line();
    return;
  }
  std::string prefix = DestinationPrefix(v);
  int first = prefix.empty() ? 0 : FirstWithPrefix(v, prefix);
  if (first == 0) {
    ComputeRoute(v);
    v.out.Line();
    return;
  }
  RunPrefixRoutes(v, prefix, first);
}

}  // namespace hop
