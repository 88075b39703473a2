// The remote dialogue: fuzzed sequences of lines into sessions over a fixed network (or over a
// fuzzed fast-load file), as the host's entry calls hand them in. Input: fast-load file (empty:
// the fixed network), "\n====\n", not-via file, "\n====\n", the user's lines one a line; a line
// that is exactly "\x01" starts a new session.
#include <cstdint>
#include <cstdlib>

#include "common/program_exit.h"
#include "fuzz_util.h"
#include "viewer/remote/remote_dialogue.h"

namespace {

// Every hand-over fits the host's 255-character buffer; nothing goes to the console.
class CheckingHost : public hop::HostWriter {
 public:
  void HostWrite(const std::string& text) override { Check(text); }
  void HostWritePrompt(const std::string& text) override { Check(text); }

 private:
  static void Check(const std::string& text) {
    if (text.size() > hop::kOutputBufferSize) std::abort();
  }
};

const std::string& NetworkFastFile() {
  static const std::string bytes = [] {
    hop::fuzz::BuildNetwork();
    return hop::fuzz::ReadScratchFile("Hopwatch.FST");
  }();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& network = NetworkFastFile();
  std::vector<std::string> parts = hop::fuzz::SplitInput(data, size, 3);
  hop::fuzz::WriteNetworkLists();
  hop::fuzz::WriteScratchFile("Hopwatch.FST", parts[0].empty() ? network : parts[0]);
  hop::fuzz::SetScratchMtime("Hopwatch.FST", 2000);
  hop::fuzz::WriteScratchFile("hopwatch.n_v", parts[1]);
  hop::MemoryBudget budget(1 << 20);
  hop::StringSink console;
  CheckingHost host;
  hop::Viewer v(hop::fuzz::ScratchFiles(), budget, hop::OutputChannel(&console, &host));
  v.out.RemoteMode = true;
  v.ownQth = std::string("JO40AB");
  uint8_t sessionEnd = 0;
  hop::RemoteDialogue dialogue(sessionEnd);
  try {
    hop::StartRemoteSession(v, dialogue);
    for (const std::string& line : hop::fuzz::SplitWords(parts[2])) {
      if (line == "\x01") {
        hop::StartRemoteSession(v, dialogue);
      } else {
        // The host hands in at most 255 characters.
        hop::HandleRemoteLine(v, dialogue, line.substr(0, hop::kOutputBufferSize));
      }
    }
  } catch (const hop::ProgramExit&) {
    // The station list unreadable at report time.
  }
  if (!console.data.empty()) std::abort();
  return 0;
}
