/*
 * Turns a loaded viewer's tables into the network and the route that the map draws. CollectNetwork
 * walks the station index once, merges neighbouring entries of one call, fills in the reports and
 * then translates the links from station numbers to indices. CollectRoute puts a request into the
 * viewer, runs ComputeRoute with its output captured and translates the path in the same way. It
 * leaves its request and result in the viewer, and its network must come from the same tables,
 * since stations are matched by number.
 */
#include "map/collect_network.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <thread>
#include <unordered_map>

#include "common/cp437.h"
#include "map/station_texts.h"
#include "viewer/core/fast_file.h"
#include "viewer/core/station_report.h"
#include "viewer/geo/distance.h"
#include "viewer/geo/locator.h"
#include "viewer/route/not_via.h"
#include "viewer/route/route_report.h"

namespace hop {

namespace {

// Removes trailing blanks only; a text of nothing but blanks becomes empty.
std::string Trimmed(const std::string& text) {
  size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// Runs f with the viewer's console replaced by a string; what f printed comes back.
template <typename F>
std::string CaptureConsole(Viewer& v, F f) {
  StringSink sink;
  OutputChannel saved = v.out;
  v.out = OutputChannel(&sink, nullptr);
  bool answered = v.answered;
  try {
    f();
  } catch (...) {
    // The sink is a local of this call, so the viewer must stop pointing at it before the
    // exception leaves.
    v.out = saved;
    throw;
  }
  v.out = saved;
  v.answered = answered;
  return sink.data;
}

// The list is read once for all reports: each report starts from its station's line, the first
// whose first 9 characters are the call.
void Report(Viewer& v, MapStation& s,
            const std::unordered_map<std::string, StationFreeTexts>& texts) {
  // The texts are keyed by the call at a fixed width of 9, so the lookup needs the same fitting. A
  // call without a line or a station number keeps an empty report.
  v.QueryText = FitText(s.call, 9);
  auto t = texts.find(v.QueryText);
  int station = FindStation(v, v.QueryText);
  if (t == texts.end() || station == 0) return;
  s.report = CaptureConsole(v, [&] { ShowStationInfoFromLine(v, station, t->second.line); });
}

// A large network's reports are shared out to a few workers, each with a viewer of its own (the
// report only reads the loaded tables and records).
void FillReports(const Viewer& v, MapNetwork& n,
                 const std::unordered_map<std::string, StationFreeTexts>& texts) {
  // hardware_concurrency may return 0 when the number is unknown; the clamp then gives one worker.
  size_t workers = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
  if (n.stations.size() < 256) workers = 1;
  std::vector<std::exception_ptr> errors(workers);
  auto work = [&](size_t w) {
    // An exception that left a thread's function would end the program, so each worker stores its
    // own for the caller.
    try {
      // Report changes the query text and the output channel, hence a copy for each worker.
      Viewer own = v;
      // Worker w takes every workers-th station from w on: of four, worker 1 takes 1, 5, 9 and so
      // on. No station is written by two threads, so no lock is needed.
      for (size_t i = w; i < n.stations.size(); i += workers) Report(own, n.stations[i], texts);
    } catch (...) {
      errors[w] = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  // Worker 0 runs on the calling thread, so a small network starts no thread at all.
  for (size_t w = 1; w < workers; ++w) threads.emplace_back(work, w);
  work(0);
  for (std::thread& t : threads) t.join();
  // Rethrown only after all joins, because destroying a running std::thread ends the program.
  for (const std::exception_ptr& e : errors)
    if (e) std::rethrow_exception(e);
}

void AddEntry(MapStation& s, const StationRecord& r) {
  s.entryNumbers.push_back(r.EntryNo);
  std::string op = Trimmed(r.SysOp);
  bool known = false;
  // A sysop named in several entries of a call is listed once, in the order of first appearance.
  for (const std::string& o : s.sysops) known = known || o == op;
  if (!op.empty() && !known) s.sysops.push_back(op);
}

MapStation FirstEntry(int number, const StationRecord& r) {
  MapStation s;
  s.call = Trimmed(r.Call);
  s.number = number;
  s.status = r.Status;
  s.type = r.Type;
  s.software = r.Software;
  s.hardware = r.Hardware;
  s.stand = r.Stand;
  if (Trimmed(r.Locator).empty()) {
    s.locator.clear();
  } else {
    s.locator = r.Locator;
    // A malformed locator is kept as text, but the station gets no position.
    if (IsWellFormedLocator(r.Locator)) {
      Position p = LocatorToDegrees(r.Locator);
      s.hasPosition = true;
      s.lon = p.lon;
      s.lat = p.lat;
    }
  }
  // The first entry decides, as in the report: "keine UserQRG", "unbekannt" or a list.
  if (r.UserQrg.find("-1.0") != std::string::npos || !Trimmed(r.UserQrg).empty())
    s.frequencies.emplace();
  return s;
}

}  // namespace

bool StationFilter::Shows(const MapStation& s) const {
  // A call shorter than the prefix compares unequal and is not shown.
  if (prefix && s.call.compare(0, prefix->size(), *prefix) != 0) return false;
  return !region || (s.hasPosition && region->Contains(s.lat, s.lon));
}

MapNetwork CollectNetwork(Viewer& v, const StationFilter& filter) {
  MapNetwork n;
  std::unordered_map<std::string, StationFreeTexts> texts =
      ReadStationTexts(v.files.StationFileName);
  int count = v.fast.StationCount;
  // Station numbers start at 1, so slot 0 stays unused.
  std::vector<int> stationOf(count + 1, -1);  // station number -> index into n.stations
  std::vector<bool> listsFrequencies;
  StationRecord r;
  for (int i = 1; i <= count; ++i) {
    ReadStationRecord(v, i, r);
    // Merging relies on the index keeping entries of one call next to each other.
    bool sameCall = i > 1 && v.fast.StationIndex[i].Call == v.fast.StationIndex[i - 1].Call;
    // This entry's slot stays -1 too, so a third or later entry of the call is skipped in the same
    // way.
    if (sameCall && stationOf[i - 1] < 0) continue;  // a further entry of a station not shown
    if (!sameCall) {
      MapStation first = FirstEntry(i, r);
      if (!filter.Shows(first)) continue;
      n.stations.push_back(std::move(first));
      MapStation& s = n.stations.back();
      auto t = texts.find(FitText(s.call, 9));
      if (t != texts.end()) {
        s.qth = t->second.qth;
        s.infos = t->second.infos;
      }
      // Kept in step with n.stations. An entry with "-1.0" has an empty list that must stay empty;
      // a missing list means unknown.
      listsFrequencies.push_back(s.frequencies && r.UserQrg.find("-1.0") == std::string::npos);
    }
    MapStation& s = n.stations.back();
    AddEntry(s, r);
    if (listsFrequencies.back()) s.frequencies->push_back({RemoveBlanks(r.UserQrg), r.Baud});
    stationOf[i] = static_cast<int>(n.stations.size()) - 1;
  }
  // Runs once the vector has stopped growing, as the workers write to its elements in place.
  FillReports(v, n, texts);
  for (int i = 1; i <= v.fast.LinkCount; ++i) {
    const LinkRecord& l = v.fast.LinkTable[i];
    // Takes only the direction from the lower to the higher number, so a link stored as 3-7 and
    // 7-3 appears once. The bounds also protect the lookups in stationOf.
    if (l.From >= l.To || l.From < 1 || l.To > count) continue;
    int a = stationOf[l.From], b = stationOf[l.To];
    // Equal indices are two entries merged into one station.
    if (a < 0 || b < 0 || a == b) continue;
    MapLink link{a, b, l.Status, l.Stand, l.Baud, l.Weight, std::nullopt};
    const MapStation& sa = n.stations[a];
    const MapStation& sb = n.stations[b];
    if (sa.hasPosition && sb.hasPosition) {
      double km = DistanceKm(sa.locator, sb.locator);
      if (km > kNotDeterminable) link.lengthKm = km;
    }
    n.links.push_back(link);
  }
  return n;
}

std::vector<std::string> NotViaWords(const std::string& start, const std::string& destination,
                                     const std::vector<std::string>& words) {
  std::vector<std::string> all = {start, destination};
  all.insert(all.end(), words.begin(), words.end());
  // Counts words from 1 and gives an empty text outside the list, so the checks below need no
  // bounds of their own.
  auto word = [&](int i) { return i >= 1 && i <= static_cast<int>(all.size()) ? all[i - 1] : ""; };
  int m = static_cast<int>(all.size());
  if (word(m) == "C") --m;
  // With the words "QQ0X", "A", "/", "B", m is 6 and word 5 is "/", so m becomes 3 and only "QQ0X"
  // remains.
  if (m - 1 >= 1 && word(m - 1).size() < 2) m -= 3;
  // Start and destination are never returned, even when the steps above went below them.
  m = std::max(m, 2);
  return std::vector<std::string>(all.begin() + 2, all.begin() + m);
}

MapRoute CollectRoute(Viewer& v, const MapNetwork& network, const std::string& start,
                      const std::string& destination, const std::vector<std::string>& items) {
  MapRoute route;
  v.route = RouteRequest{};
  v.route.RouteStart = static_cast<int16_t>(FindStation(v, FitText(start, 9)));
  v.route.RouteDestination = static_cast<int16_t>(FindStation(v, FitText(destination, 9)));
  v.route.NotVia.ClearAll();
  v.route.NotVia.EntryCount = 2;
  for (const std::string& item : NotViaWords(start, destination, items)) AddNotViaItem(v, item);
  LoadNotViaFile(v);
  // The report names the typed words when a call is unknown; no last word "C", so no script.
  std::vector<std::string> savedArgs = v.args;
  v.args = {start, destination};
  // A destination "C" would be the last word and ask for a script; the empty word after it
  // prevents that.
  if (destination == "C") v.args.push_back("");
  v.result = RouteResult{};
  route.report = CaptureConsole(v, [&] { ComputeRoute(v); });
  v.args = savedArgs;
  // Both ends must be known, and the path must reach index RouteLength, because the loop below
  // reads 1 to RouteLength. Otherwise the report is returned without stations.
  bool found = v.route.RouteStart != 0 && v.route.RouteDestination != 0 &&
               v.result.RouteLength < 30 &&
               static_cast<int>(v.result.RoutePath.size()) > v.result.RouteLength;
  if (!found) return route;
  std::unordered_map<int, int> indexOf;
  for (size_t i = 0; i < network.stations.size(); ++i)
    indexOf[network.stations[i].number] = static_cast<int>(i);
  for (int k = 1; k <= v.result.RouteLength; ++k) {
    auto it = indexOf.find(v.result.RoutePath[k]);
    route.stations.push_back(it == indexOf.end() ? -1 : it->second);
  }
  return route;
}

}  // namespace hop
