/*
 * Finds the link symbols in a line of text and wraps lines without cutting through one.
 * WrapCaptionLine marks the blanks as possible breaks, takes back those inside the spans from
 * LinkSymbolSpans, and then fills each piece as far as the width allows.
 */
#include "map/route_caption.h"

namespace hop {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the symbol that starts at i, 0 when none does.
size_t SymbolAt(const std::string& s, size_t i) {
  for (const char* fixed : {"<>-X-<>", "<--->", "< ??? >"})
    if (s.compare(i, std::char_traits<char>::length(fixed), fixed) == 0)
      return std::char_traits<char>::length(fixed);
  char open = s[i];
  if (open != '<' && open != '(') return 0;
  char close = open == '<' ? '>' : ')';
  // Accepts an optional minus, at least one digit and the bracket that matches the opening one:
  // "<-12>" gives 5, while "<7)" and "<>" give 0.
  size_t k = i + 1;
  if (k < s.size() && s[k] == '-') ++k;
  size_t digits = k;
  while (k < s.size() && IsDigit(s[k])) ++k;
  if (k == digits || k >= s.size() || s[k] != close) return 0;
  return k + 1 - i;
}

}  // namespace

// Spans are half-open, ascending and never overlap: "A <12> B" gives {2, 6}.
std::vector<std::pair<size_t, size_t>> LinkSymbolSpans(const std::string& line) {
  std::vector<std::pair<size_t, size_t>> spans;
  for (size_t i = 0; i < line.size();) {
    size_t n = SymbolAt(line, i);
    if (n > 0) {
      spans.push_back({i, i + n});
      i += n;
    } else {
      ++i;
    }
  }
  return spans;
}

std::vector<std::string> WrapCaptionLine(const std::string& line, size_t width) {
  std::vector<bool> breakable(line.size(), false);
  for (size_t i = 0; i < line.size(); ++i) breakable[i] = line[i] == ' ';
  for (auto [b, e] : LinkSymbolSpans(line))
    for (size_t i = b; i < e; ++i) breakable[i] = false;
  std::vector<std::string> pieces;
  size_t start = 0;
  while (line.size() - start > width) {
    size_t cut = std::string::npos;
    // The search starts one past the last column, because the blank itself is dropped: "AB CD EF"
    // at width 5 cuts at index 5 into "AB CD" and "EF".
    for (size_t i = start + width; i > start; --i)
      if (breakable[i]) {
        cut = i;
        break;
      }
    if (cut == std::string::npos) {  // nothing to break within the width: the first blank after
      for (size_t i = start + width; i < line.size() && cut == std::string::npos; ++i)
        if (breakable[i]) cut = i;
      // No break is left, so the rest stays whole and may exceed the width.
      if (cut == std::string::npos) break;
    }
    pieces.push_back(line.substr(start, cut - start));
    start = cut + 1;
  }
  pieces.push_back(line.substr(start));
  return pieces;
}

}  // namespace hop
