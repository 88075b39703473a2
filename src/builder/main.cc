// hopbuild: compiles Hopwatch.STN and Hopwatch.LNK into Hopwatch.FST, or applies an update file.
#include "builder/builder_help.h"
#include "builder/builder_run.h"
#include "common/program_start.h"

int main(int argc, char** argv) {
  return hop::RunProgram(
      argc, argv, {"hopbuild", hop::BuilderHelpText},
      [](const hop::ProgramArgs& a, const hop::ConsoleCharset&, hop::OutputSink& console) {
        hop::BuilderArgs args{a.raw, a.text};
        hop::MemoryBudget budget = hop::MemoryBudget::FromSystem();
        return hop::BuilderMain(args, hop::SystemDataDirPlaces(), budget, console);
      });
}
