// hopbuild: compiles Hopwatch.STN and Hopwatch.LNK into Hopwatch.FST, or applies an update file.
#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "builder/builder_run.h"
#include "common/program_exit.h"

int main(int argc, char** argv) {
  // A write beyond a file size limit must fail as a write, not kill the program.
  signal(SIGXFSZ, SIG_IGN);
  // A reader that went away must give the "Runtime error" report of a failed write.
  signal(SIGPIPE, SIG_IGN);
  hop::ConsoleCharset charset = hop::ConsoleCharset::FromEnvironment();
  hop::BuilderArgs args;
  for (int i = 1; i < argc; ++i) {
    args.raw.push_back(argv[i]);
    args.text.push_back(charset.ToCp437(argv[i]));
  }
  hop::ConsoleWriter console(STDOUT_FILENO, charset);
  hop::MemoryBudget budget = hop::MemoryBudget::FromSystem();
  int status = hop::BuilderMain(args, hop::SystemDataDirPlaces(), budget, console);
  try {
    console.Flush();
  } catch (const hop::ProgramExit& e) {
    std::fprintf(stderr, "%s\n", e.message.c_str());
    return e.status;
  }
  return status;
}
