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

// With three or more parameters the lengths of the first two decide. A first one under two
// characters brings the help; otherwise a second one under two characters selects the single
// query. So `QQ10 x y` goes to RunSingleQuery and `QQ10 QQ11 y` to RunRouteQuery.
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

int ViewerMain(const ViewerArgs& args, const DataDirPlaces& places,
               const std::optional<std::string>& ownQth, MemoryBudget& budget,
               OutputSink& console) {
  try {
    Viewer v(FindDataFiles(places), budget, OutputChannel(&console, nullptr));
    v.args = args.text;
    v.ownQth = ownQth;
    v.out.RemoteMode = true;
    if (args.text.empty() && TryGoResident(v)) return 0;
    // Parameters also lead here, since no registration is tried with them. Without residentOnly
    // the run carries on in the foreground, and with no parameters it ends in the help.
    if (args.residentOnly) return kNotRegisteredStatus;
    v.out.RemoteMode = false;
    v.out.Line();
    v.out.Line(ViewerBanner());
    if (!LoadFastFile(v)) return kFastFileRefusedStatus;
    v.out.Line();
    Dispatch(v);
    return 0;
  } catch (const ProgramExit& e) {
    try {
      // Unwinding has already destroyed the Viewer, so the message goes straight to the console.
      if (!e.message.empty()) console.Write(e.message + "\n");
      console.Flush();
    } catch (const ProgramExit&) {
      // Standard output itself failed; the status still tells.
    }
    return e.status;
  }
}

}  // namespace hop
