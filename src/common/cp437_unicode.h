// Code page 437 as Unicode, and UTF-8 text to and from it: what the console needs in a UTF-8
// locale, without setting up a converter of the C library for every start.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace hop {

// The code point of a code page 437 byte, as the C library's converter has it (0 to 127 as in
// ASCII, controls included).
char32_t Cp437CodePoint(unsigned char byte);

// Appends the UTF-8 form of a code point (below 0x110000).
void AppendUtf8(char32_t codePoint, std::string& out);

// The length of the UTF-8 sequence that begins at text[at], with its code point; 0 when no
// valid sequence begins there (a lone continuation byte, a sequence cut short or longer than
// needed, a surrogate, a code point beyond 0x10FFFF), as the C library's converter decides.
size_t DecodeUtf8(std::string_view text, size_t at, char32_t& codePoint);

}  // namespace hop
