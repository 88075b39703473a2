// The one start of the programs' main functions: signals, the console character set, the
// arguments in code page 437, the console writer, the final flush; and the answers to --help
// and --version, given before anything else is looked at.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "common/console.h"

namespace hop {

struct ProgramArgs {
  std::vector<std::string> raw;   // as given (file names, host options)
  std::vector<std::string> text;  // the same in code page 437 (calls, messages)
};

struct ProgramAbout {
  const char* name = "";                // the program's name, as in "hopbuild --version"
  std::string (*helpText)() = nullptr;  // code page 437, lines ended by "\n"
  // Programs with options (hopmap, hophost) answer --help and --version wherever they stand;
  // the others only as the first argument, since their arguments are calls and file names.
  bool optionsAnywhere = false;
};

enum class StartAnswer { kNone, kHelp, kVersion };
// Help texts are kept in UTF-8 in the sources, for the reader; this gives their code page 437.
std::string HelpTextFromUtf8(std::string_view utf8);

// What the start answers itself for these arguments (the program name not among them).
StartAnswer FindStartAnswer(const ProgramAbout& about, const std::vector<std::string>& raw);
// "hopbuild (hopwatch) 1.0.0\n".
std::string VersionText(const ProgramAbout& about);

// Writes to `console` and returns the exit status.
using ProgramBody =
    std::function<int(const ProgramArgs& args, const ConsoleCharset& charset, OutputSink& console)>;

// The whole of a main function: the start, --help and --version, else `body`, then the final
// flush of standard output (a failure of it is reported on standard error and gives its error
// number as the exit status).
int RunProgram(int argc, char** argv, const ProgramAbout& about, const ProgramBody& body);

}  // namespace hop
