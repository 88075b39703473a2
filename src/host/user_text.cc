/*
 * Converts between a remote user's byte stream and the code page 437 text used inside the host.
 * Incoming bytes are first cut into lines by the assembler, which keeps its state between calls,
 * and each line is then converted by the codec. The remaining functions are stateless checks and
 * substitutions on short texts.
 */
#include "host/user_text.h"

namespace hop {

void LineAssembler::Feed(std::string_view bytes, std::vector<std::string>& out) {
  for (char c : bytes) {
    bool wasAfterCr = afterCr_;
    // Cleared for each byte, so only an LF or NUL directly after the CR is swallowed, even when it
    // arrives in the next call.
    afterCr_ = false;
    if (c == '\r') {
      out.push_back(std::move(current_));
      // A moved-from string has an unspecified value, so it is cleared before the next line is
      // collected.
      current_.clear();
      afterCr_ = true;
    } else if (c == '\n' || c == '\0') {
      if (wasAfterCr) continue;  // the second half of CR LF or CR NUL
      if (c == '\0') continue;   // NUL carries nothing
      out.push_back(std::move(current_));
      current_.clear();
    } else if (current_.size() < max_) {
      current_ += c;
    }
  }
}

std::string UserCodec::ToUser(std::string_view cp437) const {
  std::string result;
  size_t start = 0;
  while (true) {
    size_t cr = cp437.find('\r', start);
    // Without a further CR the count is huge and substr clamps it to the rest: "A\rB" gives "A",
    // the line end, then "B".
    result += charset.FromCp437(cp437.substr(start, cr - start));
    if (cr == std::string_view::npos) break;
    result += eol;
    start = cr + 1;
  }
  return result;
}

std::string UserCodec::FromUser(std::string_view bytes) const {
  std::string text = charset.ToCp437(bytes);
  // Cut after conversion, where one byte is one character, so a multibyte character is not split.
  if (text.size() > kUserLineChars) text.resize(kUserLineChars);
  return text;
}

std::string ExpandPrompt(std::string_view text, std::string_view userCall,
                         std::string_view hostCall) {
  std::string result;
  for (size_t i = 0; i < text.size(); ++i) {
    // Inserted calls are not scanned again, and a "%" at the end is copied as it is.
    if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == 'c' || text[i + 1] == 'y')) {
      result += text[i + 1] == 'c' ? userCall : hostCall;
      ++i;
    } else {
      result += text[i];
    }
  }
  return result;
}

std::optional<std::string> CheckCallSign(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // The length is checked after trimming, so blanks around a nine-character call do not count.
  if (text.empty() || text.size() > 9) return std::nullopt;
  std::string call;
  for (char c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    bool ok = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/';
    if (!ok) return std::nullopt;
    call += c;
  }
  return call;
}

std::optional<std::string> LineEndNamed(std::string_view name) {
  if (name == "crlf") return "\r\n";
  if (name == "cr") return "\r";
  if (name == "lf") return "\n";
  return std::nullopt;
}

}  // namespace hop
