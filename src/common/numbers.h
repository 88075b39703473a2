// The number scanners of the list files.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace hop {

// A whole number: optional "+" or "-", then decimal digits or "$" and hexadecimal digits, with
// nothing else, within the signed 32-bit range as written ("$7FFFFFFF" is the largest
// hexadecimal number, "-$10" is -16).
std::optional<int32_t> ParseWholeNumber(std::string_view text);

// A decimal number: blanks in front are skipped, then optional sign, digits, optionally "." and
// digits (digits needed on both sides), optionally "E"/"e", an optional sign and digits; nothing
// may follow.
std::optional<double> ParseDecimalNumber(std::string_view text);

}  // namespace hop
