/*
 * Turns text into numbers under a strict grammar and gives nullopt for anything outside it,
 * including leftover characters. Whole numbers are gathered digit by digit in 64 bits and tested
 * against the 32-bit range at the end. Decimal numbers are first checked against the grammar, then
 * either summed as an integer or handed to the C library under a fixed locale.
 */
#include "common/numbers.h"

#include <locale.h>

#include <cstdlib>
#include <string>

namespace hop {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::optional<int32_t> ParseWholeNumber(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  // Refuses empty text as well as a lone "+", "-" or "$", with no digit behind.
  if (i >= text.size()) return std::nullopt;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    int digit = base == 16 ? HexValue(text[i]) : (IsDigit(text[i]) ? text[i] - '0' : -1);
    if (digit < 0) return std::nullopt;
    value = value * base + digit;
    // Stopping here keeps long input from overflowing 64 bits. The bound is one above INT32_MAX
    // because the sign is not applied yet: "-2147483648" must get through, and "2147483648" falls
    // to the range test below.
    if (value > int64_t{2147483648}) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
  return static_cast<int32_t>(value);
}

std::optional<double> ParseDecimalNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  size_t start = i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  size_t digits = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  if (i == digits) return std::nullopt;
  size_t wholeDigits = i - digits;
  bool plain = true;  // digits only, after the sign
  if (i < text.size() && text[i] == '.') {
    plain = false;
    size_t fraction = ++i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    if (i == fraction) return std::nullopt;
  }
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    plain = false;
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exponent = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    if (i == exponent) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  // Up to 15 digits without fraction or exponent are exact as a whole number.
  if (plain && wholeDigits <= 15) {
    // For "1200" this runs 1, 12, 120, 1200. Fifteen digits stay below 2^53, up to which a double
    // holds every whole number.
    int64_t whole = 0;
    for (size_t k = digits; k < digits + wholeDigits; ++k) whole = whole * 10 + (text[k] - '0');
    double value = static_cast<double>(whole);
    return negative ? -value : value;
  }
  // Begins at the sign, so the library applies it and negative is not needed on this path.
  std::string_view number = text.substr(start);
  // The grammar is checked above; the conversion must read "." whatever locale the program
  // runs in.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
  // strtod_l needs a closing zero byte, which a string_view does not promise.
  std::string copy(number);
  // Range errors are not refused: "1E400" gives infinity, not nullopt.
  return strtod_l(copy.c_str(), nullptr, cLocale);
}

}  // namespace hop
