// hopwatch: answers questions about the packet-radio network from Hopwatch.FST.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "common/console.h"
#include "common/program_exit.h"
#include "viewer/viewer_main.h"

int main(int argc, char** argv) {
  // A write beyond a file size limit or into a closed pipe must fail as a write.
  signal(SIGXFSZ, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
  hop::ConsoleCharset charset = hop::ConsoleCharset::FromEnvironment();
  hop::ViewerArgs args;
  for (int i = 1; i < argc; ++i) {
    args.raw.push_back(argv[i]);
    args.text.push_back(charset.ToCp437(argv[i]));
  }
  std::optional<std::string> ownQth;
  if (const char* value = std::getenv("OWNQTH")) ownQth = charset.ToCp437(value).substr(0, 9);
  hop::ConsoleWriter console(STDOUT_FILENO, charset);
  hop::MemoryBudget budget = hop::MemoryBudget::FromSystem();
  int status = hop::ViewerMain(args, hop::SystemDataDirPlaces(), ownQth, budget, console);
  try {
    console.Flush();
  } catch (const hop::ProgramExit& e) {
    std::fprintf(stderr, "%s\n", e.message.c_str());
    return e.status;
  }
  return status;
}
