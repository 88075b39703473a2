// hophost: the reference host terminal program for resident hopwatch.
#include <cstdio>
#include <string>

#include "common/host_socket.h"
#include "common/program_start.h"
#include "host/host_options.h"
#include "host/host_server.h"
#include "host/service_notify.h"

// Exit codes are 0 for help, 2 for bad options, 1 when the server cannot open, and otherwise what
// Run returns.
int main(int argc, char** argv) {
  return hop::RunProgram(
      argc, argv, {"hophost", hop::HostHelpText, true},
      [](const hop::ProgramArgs& a, const hop::ConsoleCharset&, hop::OutputSink& console) {
        hop::ParsedHostOptions parsed =
            hop::ParseHostOptions(a.raw, hop::HostSocketPathFromEnvironment());
        // Help is tested before the parse error, so --help with a bad option still prints the help
        // and returns 0.
        if (parsed.options.help) {
          console.Write(hop::HostHelpText());
          return 0;
        }
        if (!parsed.error.empty()) {
          std::fprintf(stderr, "hophost: %s\nTry hophost --help.\n", parsed.error.c_str());
          return 2;
        }
        hop::HostServer server(parsed.options);
        std::string error = server.Open();
        if (!error.empty()) {
          std::fprintf(stderr, "hophost: %s\n", error.c_str());
          return 1;
        }
        // Comes after Open has succeeded, since the message tells the service manager that the
        // sockets already listen.
        hop::NotifyServiceReady();
        return server.Run();
      });
}
