// hophost: the reference host terminal program for resident hopwatch.
#include <cstdio>
#include <string>
#include <vector>

#include "common/host_socket.h"
#include "host/host_options.h"
#include "host/host_server.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  hop::ParsedHostOptions parsed = hop::ParseHostOptions(args, hop::HostSocketPathFromEnvironment());
  if (parsed.options.help) {
    std::fputs(hop::HostHelpText().c_str(), stdout);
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
  return server.Run();
}
