// What the host does to a remote user's text: splitting input into bounded lines, converting
// line ends and character set in both directions, the prompt placeholders and call checks.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"

namespace hop {

inline constexpr size_t kUserLineChars = 255;
// Raw bytes kept of one input line: enough for 255 characters in any multibyte charset we
// convert from; the rest of a longer line is dropped.
inline constexpr size_t kUserLineBytes = 4 * kUserLineChars;

// What the user's terminal is to show of the line being typed, when the host echoes: the bytes
// kept in the line, `eol` for each line end, "\b \b" for each character erased.
struct LineEcho {
  std::string eol = "\r\n";
  std::string bytes;
};

// Splits a byte stream into lines. CR, LF, CR LF and CR NUL each end one line. The line being
// typed can be edited (the callers decide which keys do that).
class LineAssembler {
 public:
  explicit LineAssembler(size_t maxBytes = kUserLineBytes) : max_(maxBytes) {}
  // Appends every line completed by `bytes` to `out`, each cut to maxBytes bytes.
  void Feed(std::string_view bytes, std::vector<std::string>& out, LineEcho* echo = nullptr);
  // Erases the last character of the line being typed (with `utf8`, a UTF-8 character whole),
  // or its characters one by one; nothing before the line's start.
  void EraseChar(bool utf8, LineEcho* echo = nullptr);
  void EraseLine(bool utf8, LineEcho* echo = nullptr);
  // Forgets the line being typed.
  void Discard() { current_.clear(); }
  const std::string& current() const { return current_; }

 private:
  size_t max_;
  std::string current_;
  bool afterCr_ = false;
};

// A user side's line end and character set.
struct UserCodec {
  ConsoleCharset charset = ConsoleCharset::Named("UTF-8");
  std::string eol = "\r\n";

  // Code page 437 text with CR line ends to the user's bytes.
  std::string ToUser(std::string_view cp437) const;
  // One input line (without its line end) to code page 437, at most 255 characters.
  std::string FromUser(std::string_view bytes) const;
};

// "%c" becomes the user's call, "%y" the host's call; everything else stays.
std::string ExpandPrompt(std::string_view text, std::string_view userCall,
                         std::string_view hostCall);

// A user's call sign as typed (blanks around it ignored): letters and digits, at least one of
// each, then an SSID ("-" and 0 to 15) or a "/" suffix of letters and digits, or neither; at
// most 9 characters. The upper-cased call, or nullopt.
std::optional<std::string> CheckCallSign(std::string_view text);
// A call given on the command line, which may also be a name such as HOPHOST: 1 to 9 letters,
// digits, "-" or "/" (blanks around it ignored); upper-cased, or nullopt.
std::optional<std::string> CheckCallWord(std::string_view text);

// "crlf", "cr" or "lf" to the bytes; nullopt for anything else.
std::optional<std::string> LineEndNamed(std::string_view name);

}  // namespace hop
