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

// Splits a byte stream into lines. CR, LF, CR LF and CR NUL each end one line.
class LineAssembler {
 public:
  explicit LineAssembler(size_t maxBytes = kUserLineBytes) : max_(maxBytes) {}
  // Appends every line completed by `bytes` to `out`, each cut to maxBytes bytes.
  void Feed(std::string_view bytes, std::vector<std::string>& out);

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

// A call sign as typed (blanks around it ignored): 1 to 9 letters, digits, "-" or "/"; the
// upper-cased call, or nullopt.
std::optional<std::string> CheckCallSign(std::string_view text);

// "crlf", "cr" or "lf" to the bytes; nullopt for anything else.
std::optional<std::string> LineEndNamed(std::string_view name);

}  // namespace hop
