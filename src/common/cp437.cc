/*
 * Changes case, pads, cuts and strips text byte by byte, which works as character by character
 * because code page 437 uses one byte for each.
 */
#include "common/cp437.h"

namespace hop {

void UpcaseText(std::string& text) {
  for (char& c : text) c = static_cast<char>(UpcaseChar(static_cast<unsigned char>(c)));
}

std::string Upcased(std::string_view text) {
  std::string result(text);
  UpcaseText(result);
  return result;
}

std::string FitText(std::string_view text, size_t n) {
  std::string result(text.substr(0, n));
  result.resize(n, ' ');
  return result;
}

std::string RightAlignText(std::string_view text, size_t n) {
  // Text that is too long keeps its left part: "ABCDE" in 3 gives "ABC".
  if (text.size() >= n) return std::string(text.substr(0, n));
  return std::string(n - text.size(), ' ') + std::string(text);
}

std::string RemoveBlanks(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (char c : text)
    if (c != ' ') result += c;
  return result;
}

std::string RightAlignNumber(long long value, size_t width) {
  std::string digits = std::to_string(value);
  // A number is not cut, since missing digits would change its value: 1234 in width 3 stays
  // "1234".
  if (digits.size() >= width) return digits;
  return std::string(width - digits.size(), ' ') + digits;
}

}  // namespace hop
