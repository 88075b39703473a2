// The viewer's load of a fuzzed fast-load file, then a station report, both searches, the
// statistics, a locator and a route over what was loaded, on the console and in remote mode.
// Input: fast-load file, "\n====\n", station list (for the free texts), "\n====\n", query words
// one a line (the first two are also the route's ends).
#include <cstdint>

#include "common/cp437.h"
#include "common/program_exit.h"
#include "fuzz_util.h"
#include "viewer/core/fast_file.h"
#include "viewer/core/searches.h"
#include "viewer/core/station_report.h"
#include "viewer/core/statistics_help.h"
#include "viewer/geo/locator_query.h"
#include "viewer/route/route_report.h"
#include "viewer/route/route_search.h"

namespace {

class CollectingHost : public hop::HostWriter {
 public:
  void HostWrite(const std::string& text) override { got += text; }
  void HostWritePrompt(const std::string& text) override { got += text; }
  std::string got;
};

void Queries(hop::Viewer& v, const std::vector<std::string>& words) {
  for (size_t i = 0; i < words.size() && i < 4; ++i) {
    v.QueryText = hop::Upcased(hop::FitText(words[i], 9));
    hop::ShowStationInfo(v);
    hop::ListByFrequency(v);
    hop::ListByPrefix(v);
    hop::ShowLocator(v);
  }
  hop::ShowStatistics(v);
  int a = words.size() > 0 ? hop::FindStation(v, hop::Upcased(hop::FitText(words[0], 9))) : 1;
  int b = words.size() > 1 ? hop::FindStation(v, hop::Upcased(hop::FitText(words[1], 9))) : 2;
  v.route.NotVia.ClearAll();
  v.route.NotVia.EntryCount = 2;
  v.route.RouteStart = static_cast<int16_t>(a == 0 ? 1 : a);
  v.route.RouteDestination = static_cast<int16_t>(b == 0 ? v.fast.StationCount : b);
  hop::ComputeRoute(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> parts = hop::fuzz::SplitInput(data, size, 3);
  hop::fuzz::WriteViewerData(parts[0], parts[1]);
  std::vector<std::string> words = hop::fuzz::SplitWords(parts[2]);
  for (bool remote : {false, true}) {
    hop::MemoryBudget budget(1 << 20);
    hop::StringSink console;
    CollectingHost host;
    hop::Viewer v(hop::fuzz::ScratchFiles(), budget, hop::OutputChannel(&console, &host));
    v.out.RemoteMode = remote;
    v.ownQth = std::string("JO40AB");
    try {
      if (hop::LoadFastFile(v)) Queries(v, words);
    } catch (const hop::ProgramExit&) {
      // A station list that cannot be read at report time.
    }
  }
  return 0;
}
