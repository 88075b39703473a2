/*
 * Runs a program's body inside a common frame: signals, character set, arguments, console output
 * and exit status. Requests for help or the version are answered first, and the body does not run
 * then. A ProgramExit thrown from the body or the output ends in one place, which prints its
 * message and returns its status.
 */
#include "common/program_start.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "common/program_exit.h"

namespace hop {

std::string HelpTextFromUtf8(std::string_view utf8) {
  return ConsoleCharset::Named("UTF-8").ToCp437(utf8);
}

StartAnswer FindStartAnswer(const ProgramAbout& about, const std::vector<std::string>& raw) {
  // Without optionsAnywhere only the first argument is looked at, so a later "--help" is left to
  // the body.
  size_t looked = about.optionsAnywhere ? raw.size() : std::min<size_t>(raw.size(), 1);
  for (size_t i = 0; i < looked; ++i) {
    if (raw[i] == "--help") return StartAnswer::kHelp;
    if (raw[i] == "--version") return StartAnswer::kVersion;
  }
  return StartAnswer::kNone;
}

std::string VersionText(const ProgramAbout& about) {
  return std::string(about.name) + " (hopwatch) " HOP_VERSION "\n";
}

int RunProgram(int argc, char** argv, const ProgramAbout& about, const ProgramBody& body) {
  // A write beyond a file size limit, or into a pipe whose reader went away, must fail as a
  // write (the "Runtime error" report), not kill the program.
  signal(SIGXFSZ, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
  ConsoleCharset charset = ConsoleCharset::FromEnvironment();
  ProgramArgs args;
  for (int i = 1; i < argc; ++i) {
    // Keeps both forms: the bytes as given, and the text in code page 437.
    args.raw.push_back(argv[i]);
    args.text.push_back(charset.ToCp437(argv[i]));
  }
  ConsoleWriter console(STDOUT_FILENO, charset);
  int status = 0;
  try {
    switch (FindStartAnswer(about, args.raw)) {
      case StartAnswer::kHelp:
        console.Write(about.helpText());
        break;
      case StartAnswer::kVersion:
        console.Write(VersionText(about));
        break;
      case StartAnswer::kNone:
        status = body(args, charset, console);
        break;
    }
    // Stands inside the try, so that a ProgramExit thrown while the last output is written is
    // reported too.
    console.Flush();
  } catch (const ProgramExit& e) {
    // Goes to standard error, converted back from code page 437, even when the message is empty.
    std::fprintf(stderr, "%s\n", charset.FromCp437(e.message).c_str());
    return e.status;
  }
  return status;
}

}  // namespace hop
