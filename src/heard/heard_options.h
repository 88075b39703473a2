// hopheard's command line: one mode (three sources that hear and write the database, three
// ways of telling what it holds), its settings, and the German help.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hop {

enum class HeardMode { kNone, kAgw, kKiss, kKissFile, kReport, kJson, kUpdate };

inline constexpr int kHeardDefaultDays = 30;
inline constexpr int kHeardMaxDays = 3650;
inline constexpr int kHeardMaxKissPort = 15;

struct HeardOptions {
  HeardMode mode = HeardMode::kNone;
  std::string host, port;           // --agw, --kiss: the TNC's address and TCP port
  std::string kissFile;             // --kiss-file: a file name as given, "-" standard input
  int kissPort = 0;                 // --kiss-port
  std::optional<int64_t> time;      // --time, as Unix seconds
  std::optional<std::string> db;    // --db, as given
  std::string call;                 // --call, checked and upper-cased
  std::string updatePath;           // --update FILE, as given
  int days = kHeardDefaultDays;     // --days
  std::optional<char> quietStatus;  // --quiet-status, upper case
  bool verbose = false;             // -v
  bool decodeOnly = false;          // --decode-only
  bool help = false;
};

struct ParsedHeardOptions {
  HeardOptions options;
  std::string error;  // code page 437; empty when the command line was understood
};

// `raw` are the arguments as given (file names, addresses), `text` the same in code page 437
// (for messages). Values follow their option as the next word or after "=".
ParsedHeardOptions ParseHeardOptions(const std::vector<std::string>& raw,
                                     const std::vector<std::string>& text);

// "YYYY-MM-DD HH:MM" in local time; nullopt for anything else, a date that does not exist
// included.
std::optional<int64_t> ParseLocalTime(const std::string& text);

bool IsIntakeMode(HeardMode mode);

// The help text, code page 437, lines ended by "\n".
std::string HeardHelpText();

}  // namespace hop
