// hopwatch: answers questions about the packet-radio network from Hopwatch.FST.
#include <cstdlib>

#include "common/host_socket.h"
#include "common/log_writer.h"
#include "common/program_start.h"
#include "viewer/core/viewer_help.h"
#include "viewer/viewer_main.h"

// Turns command line and environment into one call of ViewerMain and returns its result as the
// exit status. The options are parsed first, so a bad one ends the run before OWNQTH, the memory
// budget or the data places are looked up.
int main(int argc, char** argv) {
  return hop::RunProgram(
      argc, argv, {"hopwatch", hop::ViewerHelpText},
      [](const hop::ProgramArgs& a, const hop::ConsoleCharset& charset, hop::OutputSink& console) {
        // Standard error, unless it is a remote user's connection (inetd, ax25d).
        hop::ErrorWriter errors(charset, hop::StandardErrorIsTheConnection() ? -1 : 2);
        std::string problem;
        std::optional<hop::ViewerArgs> args = hop::ParseViewerArgs(a.raw, a.text, problem);
        if (!args) {
          errors.Write("hopwatch: " + problem + " (hopwatch --help)\n");
          return hop::kBadOptionsStatus;
        }
        std::optional<std::string> ownQth;
        // An unset OWNQTH leaves the optional empty, while a set but empty one gives an empty
        // string. The cut to 9 comes after the conversion, where one byte is one character.
        if (const char* value = std::getenv("OWNQTH")) ownQth = charset.ToCp437(value).substr(0, 9);
        hop::MemoryBudget budget = hop::MemoryBudget::FromSystem();
        int status =
            hop::ViewerMain(*args, hop::SystemDataDirPlaces(), ownQth, budget, console, &errors);
        if (args->residentOnly && status == hop::kNotRegisteredStatus)
          errors.Write("hopwatch: kein Host-Programm hat die Anmeldung angenommen (" +
                       charset.ToCp437(hop::HostSocketPathFromEnvironment()) + ")\n");
        return status;
      });
}
