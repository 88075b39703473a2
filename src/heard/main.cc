// hopheard: hears what the network's nodes broadcast, keeps it in a database, and tells it
// against the lists.
#include <unistd.h>

#include "common/program_start.h"
#include "heard/heard_options.h"
#include "heard/heard_run.h"

int main(int argc, char** argv) {
  return hop::RunProgram(
      argc, argv, {"hopheard", hop::HeardHelpText, true},
      [](const hop::ProgramArgs& a, const hop::ConsoleCharset& charset, hop::OutputSink& out) {
        hop::ErrorWriter err(charset, STDERR_FILENO);
        hop::ConsoleWriter raw(STDOUT_FILENO, hop::ConsoleCharset::Named("CP437"));
        hop::HeardConsole console{out, err, raw};
        return hop::HeardMain(a, hop::SystemDataDirPlaces(), console);
      });
}
