// The command-line route query and the not-via file with fuzzed words, through hopwatch's own
// run over a fixed network. Input: the not-via file, "\n====\n", the command-line words one a
// line, "\n====\n", OWNQTH (absent when empty).
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "fuzz_util.h"
#include "viewer/core/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (hop::fuzz::BuildNetwork(), true);
  (void)ready;
  std::vector<std::string> parts = hop::fuzz::SplitInput(data, size, 3);
  hop::fuzz::WriteScratchFile("hopwatch.n_v", parts[0]);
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
  // Connect scripts land in the current directory: the scratch directory for the run (libFuzzer
  // itself needs the directory it was started in).
  int home = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (home < 0 || ::chdir(hop::fuzz::ScratchDir().c_str()) != 0) std::abort();
  hop::ViewerMain(args, places, ownQth, budget, console);
  if (::fchdir(home) != 0) std::abort();
  ::close(home);
  hop::fuzz::RequireNoTemporaryFiles();
  return 0;
}
