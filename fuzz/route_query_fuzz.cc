// The command-line route query and the not-via file with fuzzed words, through hopwatch's own
// run over a fixed network or a fuzzed fast-load file. Connect scripts must land in the current
// directory under a safe name, nowhere else. Input: the not-via file, "\n====\n", the
// command-line words one a line, "\n====\n", OWNQTH (absent when empty), "\n====\n", the
// fast-load file (empty: the fixed network).
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "fuzz_util.h"
#include "viewer/viewer_main.h"

namespace {

const std::string& NetworkFastFile() {
  static const std::string bytes = [] {
    hop::fuzz::BuildNetwork();
    return hop::fuzz::ReadScratchFile("Hopwatch.FST");
  }();
  return bytes;
}

// The run's current directory, inside the scratch directory, so that a script written beside
// it (a name with "../") shows.
const std::string& WorkDir() {
  static const std::string dir = [] {
    std::string d = hop::fuzz::ScratchDir() + "work/";
    std::filesystem::create_directory(d);
    return d;
  }();
  return dir;
}

void RequireOnlyScripts() {
  for (const auto& e : std::filesystem::directory_iterator(hop::fuzz::ScratchDir())) {
    std::string name = e.path().filename().string();
    if (name != "Hopwatch.STN" && name != "Hopwatch.LNK" && name != "Hopwatch.FST" &&
        name != "hopwatch.n_v" && name != "work")
      std::abort();
  }
  for (const auto& e : std::filesystem::directory_iterator(WorkDir())) {
    std::string name = e.path().filename().string();
    if (!e.is_regular_file() || !name.ends_with(".C") || name.front() == '.') std::abort();
    std::filesystem::remove(e.path());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& network = NetworkFastFile();
  std::vector<std::string> parts = hop::fuzz::SplitInput(data, size, 4);
  hop::fuzz::WriteScratchFile("hopwatch.n_v", parts[0]);
  hop::fuzz::WriteScratchFile("Hopwatch.FST", parts[3].empty() ? network : parts[3]);
  hop::fuzz::SetScratchMtime("Hopwatch.FST", 2000);
  hop::ViewerArgs args;
  args.text = hop::fuzz::SplitWords(parts[1]);
  // Without words the viewer would try to go resident.
  if (args.text.empty()) args.text.push_back("QQ0AA");
  if (args.text.size() > 64) args.text.resize(64);
  args.raw = args.text;
  std::optional<std::string> ownQth;
  if (!parts[2].empty()) ownQth = parts[2].substr(0, 9);
  hop::DataDirPlaces places;
  places.digidata = hop::fuzz::ScratchDir();
  hop::MemoryBudget budget(1 << 20);
  hop::StringSink console;
  // libFuzzer itself needs the directory it was started in.
  int home = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (home < 0 || ::chdir(WorkDir().c_str()) != 0) std::abort();
  hop::ViewerMain(args, places, ownQth, budget, console);
  if (::fchdir(home) != 0) std::abort();
  ::close(home);
  RequireOnlyScripts();
  return 0;
}
