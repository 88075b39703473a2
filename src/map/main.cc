// hopmap: draws the packet-radio network from the viewer's data as a web page, SVG or GeoJSON.
#include "common/program_start.h"
#include "map/map_options.h"
#include "map/map_run.h"

int main(int argc, char** argv) {
  return hop::RunProgram(
      argc, argv, {"hopmap", hop::MapHelpText, true},
      [](const hop::ProgramArgs& a, const hop::ConsoleCharset&, hop::OutputSink& console) {
        hop::MapArgs args{a.raw, a.text};
        hop::MemoryBudget budget = hop::MemoryBudget::FromSystem();
        return hop::MapMain(args, hop::SystemDataDirPlaces(), budget, console);
      });
}
