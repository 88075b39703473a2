// hopbuild --check on fuzzed lists and a fuzzed update file. Input: station list, link list and
// update file separated by "\n====\n". What the checker says a build takes must be what the
// build writes (or the build must stop where the checker says it does), and neither the check
// nor the dry run may change a byte of the data directory.
#include <cstdint>
#include <cstdlib>

#include "builder/builder_run.h"
#include "builder/check_lists.h"
#include "common/program_exit.h"
#include "common/records.h"
#include "fuzz_util.h"

namespace {

// A small budget, as in the build target: the capacity paths are reachable.
constexpr int64_t kMemory = 60000;

void RequireCheckAgreesWithBuild() {
  hop::MemoryBudget budget(kMemory);
  hop::StringSink out;
  hop::DataFiles files = hop::fuzz::ScratchFiles();
  hop::BuilderTables t(files, budget, out);
  hop::FindingList findings({"", files.StationFileName, files.LinkFileName, ""});
  hop::ListsModel m = hop::CheckLists(t, {files.StationFileName, hop::kStationFile, {}},
                                      {files.LinkFileName, hop::kLinkFile, {}}, findings);
  hop::fuzz::RemoveScratchFile("Hopwatch.FST");
  hop::DataDirPlaces places;
  places.digidata = hop::fuzz::ScratchDir();
  hop::MemoryBudget buildBudget(kMemory);
  hop::StringSink buildOut;
  int status = hop::BuilderMain({}, places, buildBudget, buildOut);
  if ((status != 0) != m.buildStops) std::abort();
  if (status != 0) return;
  std::string fst = hop::fuzz::ReadScratchFile("Hopwatch.FST");
  if (fst.size() < 4) std::abort();
  const uint8_t* p = reinterpret_cast<const uint8_t*>(fst.data());
  if (hop::DecodeInt16(p) != m.stationsTaken || hop::DecodeInt16(p + 2) != 2 * m.connectionsBound)
    std::abort();
}

void RequireDryRunWritesNothing() {
  const std::string stations = hop::fuzz::ReadScratchFile("Hopwatch.STN");
  const std::string links = hop::fuzz::ReadScratchFile("Hopwatch.LNK");
  const std::string fast = hop::fuzz::ReadScratchFile("Hopwatch.FST");
  hop::DataDirPlaces places;
  places.digidata = hop::fuzz::ScratchDir();
  const std::string update = hop::fuzz::ScratchDir() + "u.upd";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--check"}, std::vector<std::string>{"--check", update}}) {
    hop::MemoryBudget budget(kMemory);
    hop::StringSink out;
    hop::BuilderMain({args, args}, places, budget, out);
    hop::fuzz::RequireNoTemporaryFiles();
    if (hop::fuzz::ReadScratchFile("Hopwatch.STN") != stations ||
        hop::fuzz::ReadScratchFile("Hopwatch.LNK") != links ||
        hop::fuzz::ReadScratchFile("Hopwatch.FST") != fast)
      std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> parts = hop::fuzz::SplitInput(data, size, 3);
  hop::fuzz::WriteScratchFile("Hopwatch.STN", parts[0]);
  hop::fuzz::WriteScratchFile("Hopwatch.LNK", parts[1]);
  hop::fuzz::WriteScratchFile("u.upd", parts[2]);
  RequireCheckAgreesWithBuild();
  RequireDryRunWritesNothing();
  return 0;
}
