// The viewer's start sequence and the dispatch by the number of parameters.
#include "viewer/viewer_main.h"

#include "common/program_exit.h"
#include "viewer/core/command_line.h"
#include "viewer/core/fast_file.h"
#include "viewer/core/statistics_help.h"
#include "viewer/remote/resident.h"
#include "viewer/route/route_query.h"

namespace hop {
namespace {

// With three or more parameters the lengths of the first two decide: {"I", "C", "QQ9ZZ"} gets the
// help, {"QQ0AA", "I", "X"} a single query, {"QQ0AA", "QQ9ZZ", "X"} a route. Exactly two
// parameters mean a route, however short they are.
void Dispatch(Viewer& v) {
  const std::vector<std::string>& a = v.args;
  if (a.empty()) {
    ShowHelp(v, 0);
  } else if (a.size() == 1) {
    RunSingleQuery(v);
  } else if (a.size() == 2) {
    RunRouteQuery(v);
  } else if (a[0].size() < 2) {
    ShowHelp(v, 0);
  } else if (a[1].size() < 2) {
    RunSingleQuery(v);
  } else {
    RunRouteQuery(v);
  }
}

}  // namespace

std::optional<ViewerArgs> ParseViewerArgs(const std::vector<std::string>& raw,
                                          const std::vector<std::string>& text,
                                          std::string& problem) {
  // `text` must run parallel to `raw`: the options are recognised in `raw`, but the message quotes
  // `text` by the same index.
  if (raw.empty() || (raw[0] != "--resident" && raw[0] != "--log"))
    return ViewerArgs{raw, text, false, {}};
  ViewerArgs options;
  bool logGiven = false;
  for (size_t i = 0; i < raw.size(); ++i) {
    // A repeated option fails its guard and ends in the refusal below, just as a call would.
    if (raw[i] == "--resident" && !options.residentOnly) {
      options.residentOnly = true;
    } else if (raw[i] == "--log" && !logGiven) {
      // A forgotten name must not take the next option for one.
      if (i + 1 >= raw.size() || raw[i + 1].empty() || raw[i + 1].starts_with("--")) {
        problem = "--log braucht den Namen der Log-Datei";
        return std::nullopt;
      }
      options.logFile = raw[++i];
      logGiven = true;
    } else {
      problem = "nach " + text[0] + " stehen nur --resident und --log DATEI, je einmal (nicht " +
                text[i] + ")";
      return std::nullopt;
    }
  }
  // `raw` and `text` stay empty here, so ViewerMain sees a start without parameters and tries to
  // go resident.
  return options;
}

int ViewerMain(const ViewerArgs& args, const DataDirPlaces& places,
               const std::optional<std::string>& ownQth, MemoryBudget& budget, OutputSink& console,
               OutputSink* errors) {
  try {
    // Inside the try, because a missing station list ends the run with a ProgramExit before the
    // banner.
    Viewer v(FindDataFiles(places), budget, OutputChannel(&console, nullptr));
    v.args = args.text;
    v.ownQth = ownQth;
    v.out.RemoteMode = true;
    // When going resident fails, --resident ends the run here; a start without it carries on to
    // the load and then the help.
    if (args.text.empty() && TryGoResident(v, {args.logFile})) return 0;
    if (args.residentOnly) return kNotRegisteredStatus;
    v.out.RemoteMode = false;
    v.out.Line();
    v.out.Line(ViewerBanner());
    if (!LoadFastFile(v)) {
      // After the German message, so that both read in order where they meet (2>&1).
      console.Flush();
      if (errors != nullptr) errors->Write("hopwatch: " + LoadErrorReport(v.fast) + "\n");
      return kFastFileRefusedStatus;
    }
    v.out.Line();
    Dispatch(v);
    return 0;
  } catch (const ProgramExit& e) {
    try {
      if (!e.message.empty()) console.Write(e.message + "\n");
      console.Flush();
    } catch (const ProgramExit&) {
      // Standard output itself failed; the status still tells.
    }
    return e.status;
  }
}

}  // namespace hop
