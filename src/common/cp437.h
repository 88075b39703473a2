// Texts inside the programs are std::string of code page 437 bytes; this is their upper-casing.
#pragma once
#include <string>
#include <string_view>

namespace hop {

// "a".."z" to capitals, then ä ö ü (132 148 129) to Ä Ö Ü (142 153 154); all else unchanged.
constexpr unsigned char UpcaseChar(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  switch (c) {
    case 132:
      return 142;  // ä
    case 148:
      return 153;  // ö
    case 129:
      return 154;  // ü
    default:
      return c;
  }
}
// UpcaseChar of every code, looked up instead of decided for every character of a long text.
struct UpcaseTable {
  unsigned char code[256];
  constexpr UpcaseTable() : code() {
    for (int c = 0; c < 256; ++c) code[c] = UpcaseChar(static_cast<unsigned char>(c));
  }
  char operator()(char c) const { return static_cast<char>(code[static_cast<unsigned char>(c)]); }
};
inline constexpr UpcaseTable kUpcaseTable;

void UpcaseText(std::string& text);
std::string Upcased(std::string_view text);

// Blank-fills or cuts a text to exactly n characters.
std::string FitText(std::string_view text, size_t n);
// Puts blanks in front up to n characters; a longer text keeps its first n.
std::string RightAlignText(std::string_view text, size_t n);
// Removes every blank (the space character only).
std::string RemoveBlanks(std::string_view text);
// Decimal number right-aligned in width characters; a longer number is written in full.
std::string RightAlignNumber(long long value, size_t width);

}  // namespace hop
