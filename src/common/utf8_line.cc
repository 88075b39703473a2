/*
 * Translates single lines between UTF-8 and code page 437 with one table of 128 code points, read
 * by index in one direction and by binary search in a sorted copy in the other. One strict decoder
 * settles what counts as a UTF-8 character, so the test, the conversion and the single-character
 * decoding agree. Conversion scans a line completely before it changes anything; the way back
 * encodes a line only when that same decoder would take it for UTF-8. Apart from the constant
 * tables, no state is kept between calls.
 */
#include "common/utf8_line.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace hop {
namespace {

// Code points of the code page 437 characters 0x80 to 0xFF.
constexpr char16_t kHighHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  //
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  //
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  //
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  //
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  //
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  //
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  //
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  //
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  //
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  //
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  //
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  //
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  //
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  //
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The same pairs ordered by code point, for the way back.
struct Reverse {
  std::array<std::pair<char16_t, unsigned char>, 128> pairs{};
  constexpr Reverse() {
    for (int i = 0; i < 128; ++i) pairs[i] = {kHighHalf[i], static_cast<unsigned char>(0x80 + i)};
    // Pairs compare by code point first, so U+00A0 (byte 0xFF) comes to the front; the binary
    // search in Cp437Of relies on this order.
    std::sort(pairs.begin(), pairs.end());
  }
};
constexpr Reverse kReverse;

// The code page 437 byte of a code point above 0x7F, or "?".
char Cp437Of(char32_t cp) {
  if (cp > 0xFFFF) return '?';
  // The byte 0 in the key sorts below every stored byte (0x80 and up), so the search lands on the
  // entry of cp itself if there is one.
  auto it = std::lower_bound(kReverse.pairs.begin(), kReverse.pairs.end(),
                             std::pair<char16_t, unsigned char>{static_cast<char16_t>(cp), 0});
  if (it == kReverse.pairs.end() || it->first != cp) return '?';
  return static_cast<char>(it->second);
}

// Decodes one character at p (a byte of 0x80 or more); its length, or 0 when the bytes there
// are no valid UTF-8 (overlong forms, surrogates and code points beyond U+10FFFF included).
// `end` limits the bytes looked at.
size_t DecodeCharacter(const unsigned char* p, const unsigned char* end, char32_t& cp) {
  unsigned char c = p[0];
  size_t n;
  char32_t min;
  // Lead bytes 0xC0 and 0xC1 could only start overlong forms, and 0x80 to 0xBF are continuation
  // bytes. Example: C3 BC gives 3 from the lead, then 3 << 6 | 0x3C = 0xFC.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2, cp = c & 0x1F, min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, cp = c & 0x0F, min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, cp = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // Must come before the loop, which reads p[1] to p[n - 1] without looking at end.
  if (static_cast<size_t>(end - p) < n) return 0;
  for (size_t i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (p[i] & 0x3F);
  }
  // The minimum catches overlong forms the lead byte lets through: E0 80 80 decodes to 0, below
  // 0x800.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

// True when the bytes from p to end are the beginning of a valid character (a cut line's end).
bool BeginsCharacter(const unsigned char* p, const unsigned char* end) {
  unsigned char c = p[0];
  size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
  // With n or more bytes present the character is not cut short, so its decoding failed for
  // another reason.
  if (c < 0xC2 || c > 0xF4 || static_cast<size_t>(end - p) >= n) return false;
  for (const unsigned char* q = p + 1; q < end; ++q)
    if ((*q & 0xC0) != 0x80) return false;
  return true;
}

}  // namespace

char32_t Cp437CodePoint(unsigned char c) { return c < 0x80 ? c : kHighHalf[c - 0x80]; }

size_t DecodeUtf8(std::string_view text, size_t at, char32_t& cp) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data()) + at;
  // Reads a byte before any length check, so `at` must be less than text.size().
  if (*p < 0x80) {
    cp = *p;
    return 1;
  }
  return DecodeCharacter(p, reinterpret_cast<const unsigned char*>(text.data()) + text.size(), cp);
}

void AppendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // Example: U+20AC becomes E2 82 AC, from the bit groups 2, 2 and 0x2C.
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | cp >> 18);
    out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool LooksLikeUtf8(std::string_view line) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(line.data());
  const unsigned char* end = p + line.size();
  bool multiByte = false;
  while (p < end) {
    if (*p < 0x80) {
      ++p;
      continue;
    }
    char32_t cp;
    size_t n = DecodeCharacter(p, end, cp);
    if (n == 0) return false;
    multiByte = true;
    p += n;
  }
  return multiByte;
}

std::string LineThatReadsBack(std::string cp437) {
  // Example: the bytes C3 BC pass as UTF-8, so they are written as U+251C and U+255D, which
  // convert back to C3 BC.
  if (!LooksLikeUtf8(cp437)) return cp437;
  std::string utf8;
  utf8.reserve(cp437.size() * 2);
  for (char c : cp437) {
    unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x80)
      utf8 += c;  // control codes too stay bytes: their UTF-8 forms read back as "?"
    else
      AppendUtf8(Cp437CodePoint(b), utf8);
  }
  return utf8;
}

Utf8LineFacts ConvertUtf8Line(std::string& line, bool cut) {
  Utf8LineFacts facts;
  const unsigned char* begin = reinterpret_cast<const unsigned char*>(line.data());
  const unsigned char* end = begin + line.size();
  int characters = 0, invalid = 0;
  const unsigned char* stop = end;  // where the valid text ends (before a cut character)
  for (const unsigned char* p = begin; p < end;) {
    if (*p < 0x80) {
      ++p;
      continue;
    }
    char32_t cp;
    if (size_t n = DecodeCharacter(p, end, cp); n != 0) {
      ++characters;
      p += n;
    } else if (cut && BeginsCharacter(p, end)) {
      stop = p;
      break;
    } else {
      ++invalid;
      // Steps a single byte, so that a valid character right after a bad byte is still counted and
      // the line reported as mixed.
      ++p;
    }
  }
  // An incomplete character at the cut adds to neither count; with only ASCII before it, the line
  // is returned unchanged, that tail included.
  if (invalid > 0 || characters == 0) {
    facts.mixed = invalid > 0 && characters > 0;
    return facts;
  }
  std::string converted;
  converted.reserve(line.size());
  for (const unsigned char* p = begin; p < stop;) {
    if (*p < 0x80) {
      converted += static_cast<char>(*p++);
      continue;
    }
    char32_t cp;
    // Never 0 here, since the first scan accepted every character before stop; the loop depends on
    // that to advance.
    p += DecodeCharacter(p, stop, cp);
    char byte = Cp437Of(cp);
    // Only an unmapped character gives "?" here: mapped ones give 0x80 or more, and a literal "?"
    // took the ASCII branch.
    if (byte == '?') ++facts.unmapped;
    converted += byte;
  }
  // Replaced only now, because begin, stop and p point into the old contents of line.
  line = std::move(converted);
  facts.utf8 = true;
  return facts;
}

}  // namespace hop
