// Field taking (fields.h) on the upper-cased, blank-free form of a list line, without building
// that form: upper-casing and removing blanks change no comma, so the fields of the cleaned line
// are the fields of the line as read, each of them cleaned. A field that upper-casing leaves as
// it is and whose blanks stand only around it is its own cleaned form, taken where it stands
// (the common case, looked at 16 bytes at once); only other fields are cleaned byte by byte.
#pragma once
#include <cstddef>
#include <cstring>
#include <string_view>

#include "common/byte_scan.h"
#include "common/cp437.h"
#include "common/text_reader.h"

namespace hop {

// The cleaned text (upper case, without blanks) of `raw` into out, which has room for
// raw.size() characters; returns it.
std::string_view CleanInto(std::string_view raw, char* out);

class LineFields {
 public:
  // `line`: a line of the text reader (at most kMaxLineLength bytes; the rest is not looked at),
  // which stays where it is while its fields are taken.
  explicit LineFields(std::string_view line)
      : text_(line.data()), size_(line.size() < kMaxLineLength ? line.size() : kMaxLineLength) {
    CopyTail();
  }

  // The place of the last comma, or npos.
  size_t LastComma() const;
  // Cuts the line before `end`; the fields are still taken from its beginning.
  void CutAt(size_t end);

  // TakeField: when the rest holds a comma, the field before it, cleaned, and removed from the
  // rest together with the comma; otherwise an empty field, and the rest stays as it is. The
  // field lies in this object or, when it had to be cleaned byte by byte, in `buffer` (room
  // for kMaxLineLength characters).
  [[gnu::always_inline]] std::string_view Take(char* buffer) {
    ByteKinds k = KindsOf16(Window(at_));
    // The bytes after the line are commas, so the rest ends within 16 bytes at the latest.
    if (k.commas == 0) return TakeLong(buffer);
    size_t end = at_ + static_cast<size_t>(__builtin_ctz(k.commas));
    if (end >= size_) return {};
    std::string_view field = Cleaned(k, end - at_, buffer);
    at_ = end + 1;
    return field;
  }
  // The same for a field that is not needed.
  void Skip() {
    char unused[kMaxLineLength];
    Take(unused);
  }
  // The first two characters of the cleaned rest, or fewer when it is shorter: the letters a
  // code field is read from.
  std::string_view Letters(char (&letters)[2]) const;
  // Letters, then Skip: a code field read and taken. The letters lie in the first 16 bytes of
  // the rest when its first field holds at least one character there.
  [[gnu::always_inline]] std::string_view TakeLetters(char (&letters)[2]) {
    const char* bytes = Window(at_);
    ByteKinds k = KindsOf16(bytes);
    size_t left = size_ - at_;
    unsigned inRest = left >= 16 ? 0xFFFFu : (1u << left) - 1;
    unsigned commas = k.commas & inRest;
    // The bytes up to the first comma (the comma is a character of the cleaned rest, too).
    unsigned upTo = commas != 0 ? (2u << __builtin_ctz(commas)) - 1 : inRest;
    size_t n = 0;
    for (unsigned kept = ~k.blanks & upTo; kept != 0 && n < 2; kept &= kept - 1)
      letters[n++] = kUpcaseTable(bytes[__builtin_ctz(kept)]);
    if (n < 2 && (commas != 0 || left > 16)) n = Letters(letters).size();
    if (commas != 0)
      at_ += static_cast<size_t>(__builtin_ctz(commas)) + 1;
    else if (left > 16)
      Skip();
    return std::string_view(letters, n);
  }
  // The cleaned rest.
  std::string_view Rest(char* buffer) const;

 private:
  // The 16 bytes from place p on (p at most the length), with commas after the end of the text:
  // in the text itself, or in the copy of its last bytes.
  const char* Window(size_t p) const {
    return p + 16 <= size_ ? text_ + p : tail_ + (p - tailStart_);
  }
  // The copy of the last 16 bytes (or fewer) of the text, followed by commas.
  void CopyTail();

  // The cleaned text of the n bytes (fewer than 16) from at_ on, whose kinds are k.
  std::string_view Cleaned(const ByteKinds& k, size_t n, char* buffer) const {
    unsigned inside = (1u << n) - 1;
    unsigned kept = ~k.blanks & inside;
    if (kept == 0) return {};
    if ((k.changing & inside) == 0) {
      unsigned first = static_cast<unsigned>(__builtin_ctz(kept));
      unsigned last = 31 - static_cast<unsigned>(__builtin_clz(kept));
      // No blank between the first and the last kept byte: the field as it stands.
      if (kept >> first == (~0u >> (31 - (last - first))))
        return std::string_view(Window(at_) + first, last - first + 1);
    }
    return CleanInto(std::string_view(text_ + at_, n), buffer);
  }
  std::string_view TakeLong(char* buffer);

  const char* text_;
  size_t size_;
  size_t at_ = 0;  // where the rest begins
  // The last bytes of the text from tailStart_ on, then commas, which end every search for one.
  size_t tailStart_ = 0;
  char tail_[32];
};

// The first N characters of a text into out, blank-filled to N.
template <size_t N>
void PutFitted(std::string_view text, char (&out)[N]) {
  std::memset(out, ' ', N);
  if (!text.empty()) std::memcpy(out, text.data(), text.size() < N ? text.size() : N);
}

}  // namespace hop
