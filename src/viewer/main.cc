// hopwatch: answers questions about the packet-radio network from Hopwatch.FST.
#include <cstdio>
#include <cstdlib>

#include "common/host_socket.h"
#include "common/program_start.h"
#include "viewer/core/viewer_help.h"
#include "viewer/viewer_main.h"

int main(int argc, char** argv) {
  return hop::RunProgram(
      argc, argv, {"hopwatch", hop::ViewerHelpText},
      [](const hop::ProgramArgs& a, const hop::ConsoleCharset& charset, hop::OutputSink& console) {
        hop::ViewerArgs args{a.raw, a.text};
        // Only a lone --resident selects this mode; beside other arguments it is passed on as an
        // ordinary one.
        if (a.raw == std::vector<std::string>{"--resident"}) args = {{}, {}, true};
        std::optional<std::string> ownQth;
        // The cut follows the conversion, so nine counts CP437 bytes. An unset variable stays
        // nullopt, unlike an empty one.
        if (const char* value = std::getenv("OWNQTH")) ownQth = charset.ToCp437(value).substr(0, 9);
        hop::MemoryBudget budget = hop::MemoryBudget::FromSystem();
        int status = hop::ViewerMain(args, hop::SystemDataDirPlaces(), ownQth, budget, console);
        // Only the resident mode reports a refused registration, on stderr; the status is returned
        // either way.
        if (args.residentOnly && status == hop::kNotRegisteredStatus)
          std::fprintf(stderr, "hopwatch: kein Host-Programm hat die Anmeldung angenommen (%s)\n",
                       hop::HostSocketPathFromEnvironment().c_str());
        return status;
      });
}
