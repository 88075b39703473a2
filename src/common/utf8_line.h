// UTF-8 in the text files: a line that is valid UTF-8 and holds at least one multi-byte character
// is read as UTF-8 and converted to code page 437; every other line is code page 437 as it is.
// Code page 437 text with umlauts is never valid UTF-8 with multi-byte characters (its umlauts are
// continuation bytes), so lists kept in code page 437 read exactly as before.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace hop {

struct Utf8LineFacts {
  bool utf8 = false;   // read as UTF-8 and converted
  int unmapped = 0;    // characters of it without a code page 437 form, now "?"
  bool mixed = false;  // UTF-8 characters beside bytes that are no UTF-8: left as code page 437
};

// Converts `line` in place when it is valid UTF-8 with a multi-byte character. A character
// without a code page 437 form (also one that code page 437 shows in place of a control code)
// becomes "?". `cut`: the line was cut short, so an incomplete character at its very end is
// dropped instead of making the line invalid.
Utf8LineFacts ConvertUtf8Line(std::string& line, bool cut);

// Whether ConvertUtf8Line takes these bytes for UTF-8: valid UTF-8 with a multi-byte character.
bool LooksLikeUtf8(std::string_view line);

// The bytes that a text file holds for a code page 437 line so that the reader gives back the
// same characters: the line as it is, unless its bytes happen to look like UTF-8 (code page 437
// box-drawing characters before letters with accents do), which the reader would convert into
// other characters; such a line is given in UTF-8, which reads back as its own characters.
std::string LineThatReadsBack(std::string cp437);

// The Unicode code point of a code page 437 character; 0x00 to 0x7F stand for themselves.
char32_t Cp437CodePoint(unsigned char c);

// The length of the UTF-8 character that begins at text[at], with its code point; 0 when no
// valid character begins there (the rules of ConvertUtf8Line: overlong forms, surrogates, code
// points beyond U+10FFFF and sequences cut short are not valid).
size_t DecodeUtf8(std::string_view text, size_t at, char32_t& codePoint);

// Appends the UTF-8 form of a code point (below 0x110000).
void AppendUtf8(char32_t codePoint, std::string& out);

}  // namespace hop
