// Finding the few bytes that give a text file and its lines their shape, sixteen bytes at a time
// where the processor allows: the end of a line (carriage return, line feed, Ctrl-Z), and the
// commas, blanks and letters of a list line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace hop {

// The place of the first carriage return, line feed or Ctrl-Z in the bytes, or size when there
// is none. `high` is set when a byte before that place is 0x80 or more (and left as it is
// otherwise).
inline size_t FindLineEnd(const char* bytes, size_t size, bool& high) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), eof = _mm_set1_epi8(26);
  unsigned highs = 0;
  for (; i + 16 <= size; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)),
                               _mm_cmpeq_epi8(v, eof));
    const unsigned top = static_cast<unsigned>(_mm_movemask_epi8(v));
    if (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit)); mask != 0) {
      const unsigned end = static_cast<unsigned>(__builtin_ctz(mask));
      high |= ((highs | (top & ((1u << end) - 1))) != 0);
      return i + end;
    }
    highs |= top;
  }
  high |= highs != 0;
#endif
  for (; i < size; ++i) {
    char c = bytes[i];
    if (c == '\r' || c == '\n' || c == 26) return i;
    high |= static_cast<unsigned char>(c) >= 0x80;
  }
  return size;
}

// The commas, the blanks and the bytes that upper-casing changes or may change (a to z, and
// every code from 128 on) among 16 bytes, one bit per byte (bit 0: the first byte).
struct ByteKinds {
  unsigned commas;
  unsigned blanks;
  unsigned changing;
};

inline ByteKinds KindsOf16(const char* p) {
#if defined(__SSE2__)
  __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  auto bits = [](__m128i hits) { return static_cast<unsigned>(_mm_movemask_epi8(hits)); };
  // Signed comparisons: the codes from 128 on lie below 'a' there; their top bit takes them.
  __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('a' - 1)),
                                _mm_cmplt_epi8(v, _mm_set1_epi8('z' + 1)));
  return {bits(_mm_cmpeq_epi8(v, _mm_set1_epi8(','))), bits(_mm_cmpeq_epi8(v, _mm_set1_epi8(' '))),
          bits(lower) | bits(v)};
#else
  ByteKinds kinds{0, 0, 0};
  for (unsigned i = 0; i < 16; ++i) {
    unsigned char c = static_cast<unsigned char>(p[i]);
    kinds.commas |= unsigned{c == ','} << i;
    kinds.blanks |= unsigned{c == ' '} << i;
    kinds.changing |= unsigned{(c >= 'a' && c <= 'z') || c >= 128} << i;
  }
  return kinds;
#endif
}

}  // namespace hop
