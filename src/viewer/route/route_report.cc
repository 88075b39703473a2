// ComputeRoute: the route report (stations with link symbols, quality, link length, distance
// and direction), the no-route report, the not-found notice, and the connect script. Console
// lines in local mode; in remote mode whole messages through OutputBuffer.
#include "viewer/route/route_report.h"

#include <algorithm>
#include <cmath>

#include "common/atomic_file.h"
#include "common/find_station.h"
#include "common/program_exit.h"
#include "viewer/core/fast_file.h"
#include "viewer/geo/distance.h"
#include "viewer/route/route_search.h"

namespace hop {
namespace {

// A RouteLength of 30 or more counts as no route, so the longest route printed has 29 stations.
constexpr int kRouteStationLimit = 30;
constexpr int kStationsPerLine = 5;
// The escapes in these texts are code page 437 bytes for the German umlauts. A hex escape swallows
// following hex digits, so a text with a letter from a to f right after one must be split into two
// literals.
const char kNoConnect[] = "Kein Connect m\x94glich";
const char kBadScriptName[] = "Connect-Script nicht geschrieben: ung\x81ltiger Dateiname";

std::string Rounded(double x) { return std::to_string(RoundHalfAway(x)); }

// Local mode: onto the console line; remote mode: onto OutputBuffer.
void Put(Viewer& v, std::string_view text) {
  // In remote mode the text is only added to the buffer, so the caller has to start the message
  // with Replace and finish it with Send, as ReportStations does.
  if (v.out.RemoteMode) {
    v.out.Append(text);
  } else {
    v.out.Text(text);
  }
}

// The blanks at both ends separate the symbol from the calls beside it. Status 0 with Baud 9600
// gives " <9600> ", status 2 or 5 gives " (9600) "; the other forms show no baud rate.
std::string LinkSymbol(const LinkRecord& link) {
  switch (link.Status) {
    case 0:
      return " <" + std::to_string(link.Baud) + "> ";
    case 1:
    case 3:
      return " <>-X-<> ";
    case 2:
    case 5:
      return " (" + std::to_string(link.Baud) + ") ";
    case 4:
      return " <---> ";
    default:
      return " < ??? > ";
  }
}

std::string Heading(const Viewer& v) {
  return "Route von " + StationCall(v, v.route.RouteStart) + " nach " +
         StationCall(v, v.route.RouteDestination);
}

// A count of 2 covers just the reserved entries for start and destination.
bool HasItems(const Viewer& v) { return v.route.NotVia.EntryCount > 2; }

std::string NotViaLine(const Viewer& v) {
  const NotViaList& list = v.route.NotVia;
  std::string text = "nicht via ";
  // Keeps the loop inside the arrays even if the count were larger than the list.
  int last = std::min<int>(list.EntryCount, kNotViaEntries);
  for (int j = 3; j <= last; ++j) {
    // The station takes precedence over link ends, and an entry with neither adds nothing. A
    // station and a link together read "nicht via QQ0AA; QQ0BB - QQ0CC; ", with the separator also
    // after the last item.
    if (list.ExcludedStation[j] != 0) {
      text += StationCall(v, list.ExcludedStation[j]) + "; ";
    } else if (list.LinkEndA[j] != 0 && list.LinkEndB[j] != 0) {
      text += StationCall(v, list.LinkEndA[j]) + " - " + StationCall(v, list.LinkEndB[j]) + "; ";
    }
  }
  return text;
}

// The index counts from 0, so 0 is the start word and 1 the destination word.
std::string Argument(const Viewer& v, size_t index) {
  return index < v.args.size() ? v.args[index] : std::string();
}

void ReportNotFound(Viewer& v) {
  // When both ends are unknown, only the start is named.
  bool startMissing = v.route.RouteStart == 0;
  if (v.out.RemoteMode) {
    v.out.Replace(std::string("\r") + (startMissing ? "Start-Call" : "Ziel-Call") +
                  " nicht gefunden - " + kNoConnect);
    v.out.Send();
  } else {
    v.out.Text("Call \"" + Argument(v, startMissing ? 0 : 1) + "\" nicht gefunden - ");
    v.out.Line(kNoConnect);
  }
}

// In remote mode heading, items and notice form one message, whereas ReportRoute sends its parts
// separately.
void ReportNoRoute(Viewer& v) {
  if (v.out.RemoteMode) {
    v.out.Replace("\r" + Heading(v) + "\r");
    if (HasItems(v)) v.out.Append("\r" + NotViaLine(v) + "\r");
    v.out.Append(std::string("\r") + kNoConnect);
    v.out.Send();
  } else {
    v.out.Line(Heading(v));
    if (HasItems(v)) v.out.Line(NotViaLine(v));
    v.out.Line();
    v.out.Line(kNoConnect);
  }
}

void ReportHeading(Viewer& v) {
  if (v.out.RemoteMode) {
    v.out.Replace("\r" + Heading(v));
    if (HasItems(v)) v.out.Append("\r" + NotViaLine(v));
    v.out.Append("\r");
    v.out.Send();
  } else {
    v.out.Line(Heading(v));
    // Without items the console still gets an empty line here; the remote form leaves it out.
    v.out.Line(HasItems(v) ? NotViaLine(v) : std::string());
    v.out.Line();
  }
}

// Quality is a percentage that starts at 100 and shrinks by a factor per hop; linkLength is the
// sum of the hop distances in km.
struct RouteFigures {
  double quality = 100;
  double linkLength = 0;
};

// The route's stations and link symbols, five stations a line; measures the hops on the way.
RouteFigures ReportStations(Viewer& v) {
  RouteFigures figures;
  const std::vector<int16_t>& path = v.result.RoutePath;
  int length = v.result.RouteLength;
  if (v.out.RemoteMode) v.out.Replace("\r");
  // RoutePath is used from index 1, and RouteLength is the index of the last station.
  Put(v, StationCall(v, path[1]));
  ReadStationRecord(v, path[1], v.StationBufferA);
  // At the top of the loop StationBufferA holds station k - 1. Handing B over to A at the end of
  // the hop keeps that true and saves a second read of the same record.
  for (int k = 2; k <= length; ++k) {
    ShowRouteLink(v, path[k - 1], path[k], figures.quality);
    ReadStationRecord(v, path[k], v.StationBufferB);
    figures.linkLength += DistanceKm(v.StationBufferA.Locator, v.StationBufferB.Locator);
    v.StationBufferA = v.StationBufferB;
    // The break falls after the link symbol and before stations 6, 11 and so on, but not before
    // the last station. Seven stations print as 5 and 2, while six stay on one line so that the
    // last does not stand alone.
    if (k != length && k % kStationsPerLine == 1) {
      if (v.out.RemoteMode) {
        v.out.Append("\r");
        v.out.Send();
      } else {
        v.out.Line();
      }
    }
    Put(v, StationCall(v, path[k]));
  }
  // The first line end closes the row of stations, the second leaves an empty line before the
  // summary.
  if (v.out.RemoteMode) {
    v.out.Append("\r\r");
    v.out.Send();
  } else {
    v.out.Line();
    v.out.Line();
  }
  return figures;
}

std::string BearingText(double degrees) {
  // NaN or infinity has no sensible rounded number, so a dash stands in its place.
  if (!std::isfinite(degrees)) return "-";
  return Rounded(degrees) + "\xF8";
}

std::string SummaryLine(Viewer& v, const RouteFigures& figures) {
  std::string text;
  // A link of Weight 255 makes the product 0, and the quality part is then left out.
  if (figures.quality > 0) text += "Qualit\x84t: " + Rounded(figures.quality) + "% - ";
  if (figures.linkLength > 0) {
    text += "Linkl\x84nge " + Rounded(figures.linkLength) + " km - ";
  } else {
    text += "Linkl\x84nge nicht bestimmbar - ";
  }
  // Reuses the two buffers for the route's ends, overwriting what the hop loop left there, so this
  // must not run before ReportStations has finished.
  ReadStationRecord(v, v.route.RouteStart, v.StationBufferA);
  ReadStationRecord(v, v.route.RouteDestination, v.StationBufferB);
  double d = DistanceKm(v.StationBufferA.Locator, v.StationBufferB.Locator);
  if (d > 0) {
    text += "Entfernung " + Rounded(d) + " km";
    // The direction is given only for ends more than 1 km apart.
    if (d > 1) {
      text += " - Richtung " +
              BearingText(BearingDeg(v.StationBufferA.Locator, v.StationBufferB.Locator));
    }
  } else {
    text += "Entfernung nicht bestimmbar";
  }
  return text;
}

void ReportRoute(Viewer& v) {
  ReportHeading(v);
  RouteFigures figures = ReportStations(v);
  std::string summary = SummaryLine(v, figures);
  if (v.out.RemoteMode) {
    v.out.Replace(summary + "\r");
    v.out.Send();
  } else {
    v.out.Line(summary);
  }
}

bool ConnectScriptRequested(const Viewer& v) {
  // Only a capital C as the very last word counts. The check for an empty list must come before
  // back(), which is undefined on an empty vector.
  return !v.out.RemoteMode && !v.args.empty() && v.args.back() == "C";
}

// A call that would leave the current directory, hide the file or cut its name short is not
// used as a file name.
bool UsableAsFileName(const std::string& call) {
  // The explicit length 3 is needed because the set contains a NUL, at which a plain C string
  // would end.
  return !call.empty() && call.front() != '.' &&
         call.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// Writes a file named after the destination, with one connect line per station of the route in
// order. In a prefix run ComputeRoute is called per destination, so a closing "C" yields a script
// for each route found. An unusable name only prints a notice.
void WriteConnectScript(Viewer& v) {
  std::string call = StationCall(v, v.route.RouteDestination);
  if (!UsableAsFileName(call)) {
    v.out.Line(kBadScriptName);
    return;
  }
  std::string name = call + ".C";
  std::string text =
      "\xFE"
      " C " +
      StationCall(v, v.result.RoutePath[1]) + "\r\n";
  for (int k = 2; k <= v.result.RouteLength; ++k) {
    text += "C " + StationCall(v, v.result.RoutePath[k]) + "\r\n";
  }
  // A failure in any of the three steps raises a Runtime error; the route report is already out by
  // then.
  AtomicFileWriter file;
  if (int err = file.Open(name); err != 0) ThrowRuntimeError(err, "create", name);
  if (int err = file.Write(text); err != 0) ThrowRuntimeError(err, "write", name);
  if (int err = file.Commit(); err != 0) ThrowRuntimeError(err, "write", name);
}

}  // namespace

std::string StationCall(const Viewer& v, int n) {
  // Number 0, which stands for an unknown station, and numbers beyond the index give an empty
  // string. Slot 0 of the index is not a station, hence the comparison with size().
  if (n < 1 || n > v.fast.StationCount || n >= static_cast<int>(v.fast.StationIndex.size())) {
    return std::string();
  }
  const std::string& call = v.fast.StationIndex[n].Call;
  // A call without a blank comes back whole, because find then returns npos.
  return call.substr(0, call.find(' '));
}

void ShowRouteLink(Viewer& v, int a, int b, double& quality) {
  if (a < 1 || a > v.fast.StationCount) return;
  int links = UsableLinkCount(v.fast);
  int first = FindFirstLink(v, a);
  if (first < 1) return;
  // Relies on the records of one station lying together in the table: the scan ends at the first
  // record with another From.
  for (int p = first; p <= links && v.fast.LinkTable[p].From == a; ++p) {
    const LinkRecord& link = v.fast.LinkTable[p];
    if (link.To != b) continue;
    Put(v, LinkSymbol(link));
    // Weight 51 gives the factor 204 / 255 = 0.8, so two such hops take 100 down to 80 and then
    // 64.
    quality *= (255.0 - link.Weight) / 255.0;
    // Further records between the same two stations must not lower the quality again.
    return;
  }
}

void ComputeRoute(Viewer& v) {
  if (v.route.RouteStart == 0 || v.route.RouteDestination == 0) {
    ReportNotFound(v);
    return;
  }
  // Leaves RoutePath and RouteLength in v.result, from which the report and the connect script are
  // both built.
  FindRoute(v, v.route.RouteStart, v.route.RouteDestination);
  if (v.result.RouteLength >= kRouteStationLimit) {
    ReportNoRoute(v);
    return;
  }
  ReportRoute(v);
  if (ConnectScriptRequested(v)) WriteConnectScript(v);
}

}  // namespace hop
