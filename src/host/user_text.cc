/*
 * Turns a user's raw bytes into bounded lines and converts text between their character set and
 * code page 437. LineAssembler carries the unfinished line and a just-seen CR from one Feed to the
 * next, so bytes must arrive in order; its finished lines are what FromUser expects. The remaining
 * functions keep no state, and CheckCallSign builds on the cleaned result of CheckCallWord.
 */
#include "host/user_text.h"

#include <algorithm>

namespace hop {

void LineAssembler::Feed(std::string_view bytes, std::vector<std::string>& out, LineEcho* echo) {
  auto end = [&] {
    out.push_back(std::move(current_));
    current_.clear();
    if (echo) echo->bytes += echo->eol;
  };
  for (char c : bytes) {
    // The mark lasts for one byte only, so CR LF LF gives two lines: the first LF is swallowed,
    // the second ends an empty line.
    bool wasAfterCr = afterCr_;
    afterCr_ = false;
    if (c == '\r') {
      end();
      afterCr_ = true;
    } else if (c == '\n' || c == '\0') {
      if (wasAfterCr) continue;  // the second half of CR LF or CR NUL
      if (c == '\0') continue;   // NUL carries nothing
      end();
    } else if (current_.size() < max_) {
      // Bytes beyond the limit are neither kept nor echoed, while line ends still count: with a
      // limit of 4, "abcdefgh" and CR give "abcd".
      current_ += c;
      if (echo) echo->bytes += c;
    }
  }
}

void LineAssembler::EraseChar(bool utf8, LineEcho* echo) {
  afterCr_ = false;
  if (current_.empty()) return;
  // A UTF-8 character: its continuation bytes (10xxxxxx, at most three) and the byte before.
  size_t n = 1;
  auto continuation = [&](size_t back) {
    return (static_cast<unsigned char>(current_[current_.size() - back]) & 0xC0) == 0x80;
  };
  // For C3 A4, `n` grows to 2 and both bytes go; the size check keeps a line of nothing but
  // continuation bytes in range.
  if (utf8)
    while (n <= 3 && n < current_.size() && continuation(n)) ++n;
  current_.resize(current_.size() - n);
  if (echo) echo->bytes += "\b \b";
}

void LineAssembler::EraseLine(bool utf8, LineEcho* echo) {
  while (!current_.empty()) EraseChar(utf8, echo);
}

std::string UserCodec::ToUser(std::string_view cp437) const {
  std::string result;
  size_t start = 0;
  while (true) {
    size_t cr = cp437.find('\r', start);
    // Without a further CR the length is huge, and substr cuts it to the rest of the text.
    result += charset.FromCp437(cp437.substr(start, cr - start));
    if (cr == std::string_view::npos) break;
    result += eol;
    start = cr + 1;
  }
  return result;
}

std::string UserCodec::FromUser(std::string_view bytes) const {
  std::string text = charset.ToCp437(bytes);
  // Cut after conversion, when a character is one byte: 300 two-byte UTF-8 characters become 255,
  // not 127.
  if (text.size() > kUserLineChars) text.resize(kUserLineChars);
  return text;
}

std::string ExpandPrompt(std::string_view text, std::string_view userCall,
                         std::string_view hostCall) {
  std::string result;
  for (size_t i = 0; i < text.size(); ++i) {
    // A lone "%" at the end is copied, and "%%c" yields "%" and the call; inserted calls are not
    // searched again.
    if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == 'c' || text[i + 1] == 'y')) {
      result += text[i + 1] == 'c' ? userCall : hostCall;
      ++i;
    } else {
      result += text[i];
    }
  }
  return result;
}

std::optional<std::string> CheckCallWord(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty() || text.size() > 9) return std::nullopt;
  std::string call;
  for (char c : text) {
    // Upper-casing comes before the check, so CheckCallSign need only look for A to Z.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    bool ok = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/';
    if (!ok) return std::nullopt;
    call += c;
  }
  return call;
}

std::optional<std::string> CheckCallSign(std::string_view text) {
  std::optional<std::string> call = CheckCallWord(text);
  if (!call) return std::nullopt;
  auto letter = [](char c) { return c >= 'A' && c <= 'Z'; };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  std::string_view s = *call;
  size_t base = s.find_first_of("-/");
  std::string_view stem = s.substr(0, base);
  if (std::none_of(stem.begin(), stem.end(), letter) ||
      std::none_of(stem.begin(), stem.end(), digit))
    return std::nullopt;
  if (base == std::string_view::npos) return call;
  std::string_view suffix = s.substr(base + 1);
  // A second separator is refused, as in "QQ1ABC-1/P".
  if (suffix.empty() || suffix.find_first_of("-/") != std::string_view::npos) return std::nullopt;
  if (s[base] == '/') return call;
  // An SSID: 0 to 15, written without a leading zero.
  bool ssid = std::all_of(suffix.begin(), suffix.end(), digit) && suffix.size() <= 2 &&
              (suffix.size() == 1 || (suffix[0] == '1' && suffix[1] <= '5'));
  // "9" and "15" pass; "16" fails on its second digit, "05" on its first.
  return ssid ? call : std::nullopt;
}

std::optional<std::string> LineEndNamed(std::string_view name) {
  if (name == "crlf") return "\r\n";
  if (name == "cr") return "\r";
  if (name == "lf") return "\n";
  return std::nullopt;
}

}  // namespace hop
