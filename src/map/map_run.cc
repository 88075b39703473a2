/*
 * Carries out one hopmap run, from the command line to the written files and the summary. MapMain
 * wraps Run and turns a ProgramExit into a message and an exit status. Run refuses outputs that
 * would replace data before it loads the network, adds heard marks and a route on request, and
 * hands the same MapNetwork to the page, SVG and GeoJSON writers. The summary comes after the
 * files, so a failed write ends the run without it.
 */
#include "map/map_run.h"

#include <strings.h>

#include <ctime>

#include "builder/check_findings.h"
#include "common/atomic_file.h"
#include "common/program_exit.h"
#include "heard/heard_reader.h"
#include "heard/heard_schema.h"
#include "map/collect_network.h"
#include "map/geojson.h"
#include "map/heard_marks.h"
#include "map/html_page.h"
#include "map/svg_map.h"
#include "map/weak_points.h"
#include "viewer/core/fast_file.h"

namespace hop {

namespace {

void WriteOutput(const std::string& path, const std::string& bytes) {
  AtomicFileWriter writer;
  if (int err = writer.Open(path)) ThrowRuntimeError(err, "create", path);
  if (int err = writer.Write(bytes)) ThrowRuntimeError(err, "write", path);
  if (int err = writer.Commit()) ThrowRuntimeError(err, "write", path);
}

// "Geh\x94rt in 30 Tagen: 2 best\x84tigt, 3 still, ...": the console's line of hopmap --heard.
std::string HeardLine(const MapNetwork& n) {
  // n.heard must be set; Run tests it before the call.
  const MapHeard& h = *n.heard;
  int drawn = 0;
  // A new link with an end that has no position counts as new but not as drawn.
  for (const MapHeardLink& l : h.newLinks) drawn += h.Drawn(l, n.stations) ? 1 : 0;
  return "Geh\x94rt in den letzten " + std::to_string(h.days) +
         " Tagen: " + std::to_string(h.confirmed) + " best\x84tigt, " + std::to_string(h.quiet) +
         " still, " + std::to_string(h.unjudged) + " nicht beurteilbar; " +
         Counted(static_cast<int>(h.newLinks.size()), "neuer Link", "neue Links") + ", davon " +
         std::to_string(drawn) + " auf der Karte; " +
         Counted(static_cast<int>(h.newNodes.size()), "neuer Knoten", "neue Knoten") +
         " ohne Position.\n";
}

struct Output {
  const char* what;
  const std::optional<std::string>* name;
};

int Run(const MapArgs& args, const DataDirPlaces& places, MemoryBudget& budget, OutputSink& out) {
  ParsedMapOptions parsed = ParseMapOptions(args);
  if (!parsed.error.empty()) {
    out.Write("hopmap: " + parsed.error + "\nHilfe: hopmap --help\n");
    return kMapUsageError;
  }
  const MapOptions& o = parsed.options;
  if (o.help) {
    out.Write(MapHelpText());
    return 0;
  }
  DataFiles files = FindDataFiles(places);
  const Output outputs[] = {{"Web-Seite", &o.html}, {"SVG-Karte", &o.svg}, {"GeoJSON", &o.geojson}};
  ConsoleCharset local = ConsoleCharset::FromEnvironment();
  std::string db = o.db ? *o.db : DefaultHeardDbPath(files);
  // Runs before any file is written. IsDataFile knows the heard database by its usual name in the
  // data directory, so one given with --db needs the extra comparison.
  for (const Output& output : outputs) {
    if (*output.name &&
        (IsDataFile(files, **output.name) || (o.heard && SameFile(**output.name, db)))) {
      out.Write("hopmap: " + local.ToCp437(**output.name) +
                " geh\x94rt zu den Daten und wird nicht \x81"
                "berschrieben.\n");
      return kMapUsageError;
    }
  }
  Viewer v(files, budget, OutputChannel(&out, nullptr));
  v.out.RemoteMode = false;
  if (!LoadFastFile(v)) return kMapNoFastFile;

  StationFilter filter{o.region, o.prefix};
  MapNetwork network = CollectNetwork(v, filter);
  if (o.heard) {
    // The marks must be in network before the outputs are rendered, as the writers read them from
    // there.
    HeardComparison heard = CompareWithLists(files, db, static_cast<int64_t>(std::time(nullptr)),
                                             o.days.value_or(30), "hopmap");
    MarkHeard(network, heard, filter);
  }
  std::optional<MapRoute> route;
  if (o.route) route = CollectRoute(v, network, o.routeStart, o.routeDestination, o.routeItems);
  // Null without --route. It points into route, which must stay unchanged while the writers use
  // it.
  const MapRoute* r = route ? &*route : nullptr;
  // Computed in each run that gets this far, because the page and GeoJSON take it even without
  // --weak-points; the SVG picture gets it just with the option.
  WeakPoints weak = FindWeakPoints(network);
  SvgOptions svgOptions;
  svgOptions.size = o.size;
  svgOptions.region = o.region;
  svgOptions.base = BuiltInBaseMap();
  if (o.weakPoints) svgOptions.weak = &weak;
  if (o.html) {
    SvgOptions pageOptions = svgOptions;
    pageOptions.forPage = true;
    pageOptions.weak = &weak;
    SvgMap pageMap = RenderSvgMap(network, r, pageOptions);
    WriteOutput(*o.html, RenderHtmlPage(network, pageMap, r, weak, o.weakPoints));
  }
  if (o.svg) WriteOutput(*o.svg, RenderSvgMap(network, r, svgOptions).svg);
  if (o.geojson) WriteOutput(*o.geojson, NetworkToGeoJson(network, weak));
  // ParseMapOptions sets the default page unless --weak-points was given, so having no output here
  // means that the text alone was asked for.
  if (!o.html && !o.svg && !o.geojson) {
    out.Write(WeakPointsText(network, weak));
    return 0;
  }

  int drawn = 0;
  for (const MapStation& s : network.stations) drawn += s.hasPosition ? 1 : 0;
  out.Write(std::to_string(network.stations.size()) + " Stationen, davon " + std::to_string(drawn) +
            " auf der Karte; " + std::to_string(network.links.size()) + " Verbindungen.\n");
  if (network.heard) out.Write(HeardLine(network));
  if (route) {
    out.Write(route->stations.empty()
                  ? "Route: Kein Connect m\x94glich\n"
                  : "Route: " + std::to_string(route->stations.size()) + " Stationen\n");
  }
  for (const Output& output : outputs)
    if (*output.name)
      out.Write(std::string(output.what) + " geschrieben: " + local.ToCp437(**output.name) + "\n");
  if (o.weakPoints) out.Write("\n" + WeakPointsText(network, weak));
  return 0;
}

}  // namespace

bool IsDataFile(const DataFiles& files, const std::string& path) {
  const std::string dataFiles[] = {files.StationFileName, files.LinkFileName,
                                   files.FileName(kFastFileName), files.FileName(kNotViaFileName)};
  for (const std::string& f : dataFiles)
    if (SameFile(path, f)) return true;
  // The directory keeps its slash so that "/x" gives "/" and not an empty text. "maps/x.svg" gives
  // "maps/" and "x.svg"; a bare name gives ".".
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string dataDir = files.DataDir.empty() ? "." : files.DataDir;
  // Compares the directories themselves, however they are spelled. The name test below also covers
  // data files that do not exist yet, which SameFile cannot match.
  if (!SameFile(dir, dataDir)) return false;
  // Equal sizes are required first, so a name that merely begins like a data file's does not
  // match.
  for (std::string_view name :
       {kStationListName, kLinkListName, kFastFileName, kNotViaFileName, kHeardDbName})
    if (base.size() == name.size() && strncasecmp(base.c_str(), name.data(), name.size()) == 0)
      return true;
  return false;
}

int MapMain(const MapArgs& args, const DataDirPlaces& places, MemoryBudget& budget,
            OutputSink& out) {
  try {
    return Run(args, places, budget, out);
  } catch (const ProgramExit& e) {
    if (!e.message.empty()) out.Write(e.message + "\n");
    return e.status;
  }
}

}  // namespace hop
