// hopmap: draws the packet-radio network from the viewer's data as a web page, SVG or GeoJSON.
#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "common/console.h"
#include "common/program_exit.h"
#include "map/map_run.h"

int main(int argc, char** argv) {
  // A write beyond a file size limit or into a closed pipe must fail as a write.
  signal(SIGXFSZ, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
  hop::ConsoleCharset charset = hop::ConsoleCharset::FromEnvironment();
  hop::MapArgs args;
  for (int i = 1; i < argc; ++i) {
    args.raw.push_back(argv[i]);
    args.text.push_back(charset.ToCp437(argv[i]));
  }
  hop::ConsoleWriter console(STDOUT_FILENO, charset);
  hop::MemoryBudget budget = hop::MemoryBudget::FromSystem();
  int status = hop::MapMain(args, hop::SystemDataDirPlaces(), budget, console);
  try {
    console.Flush();
  } catch (const hop::ProgramExit& e) {
    std::fprintf(stderr, "%s\n", e.message.c_str());
    return e.status;
  }
  return status;
}
