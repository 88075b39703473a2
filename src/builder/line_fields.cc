/*
 * Takes the fields of a list line where the 16-byte look of the inline methods falls short: fields
 * longer than the window, letters behind long runs of blanks, and the rest. The methods share
 * text_, size_ and at_, the start of the rest, which moves on only when a field is taken. tail_
 * must match size_, since the inline Window reads it near the end of the line.
 */
#include "builder/line_fields.h"

#include <cstring>

#include "common/cp437.h"

namespace hop {

// The 16 commas let a window start at the very end: with 20 bytes tailStart_ is 4, and the window
// at 10 reads ten text bytes, then six commas.
void LineFields::CopyTail() {
  tailStart_ = size_ >= 16 ? size_ - 16 : 0;
  if (size_ >= 16) {
    std::memcpy(tail_, text_ + tailStart_, 16);
  } else {
    for (size_t i = 0; i < size_; ++i) tail_[i] = text_[i];
  }
  std::memset(tail_ + (size_ - tailStart_), ',', 16);
}

size_t LineFields::LastComma() const {
  const void* comma = size_ != 0 ? ::memrchr(text_, ',', size_) : nullptr;
  if (comma == nullptr) return std::string_view::npos;
  return static_cast<size_t>(static_cast<const char*>(comma) - text_);
}

void LineFields::CutAt(size_t end) {
  if (end >= size_) return;
  size_ = end;
  // Without a new copy, windows near the cut would still show the bytes behind it.
  CopyTail();
}

std::string_view LineFields::TakeLong(char* buffer) {
  const void* comma = std::memchr(text_ + at_, ',', size_ - at_);
  if (comma == nullptr) return {};
  size_t end = static_cast<size_t>(static_cast<const char*>(comma) - text_);
  std::string_view field = CleanInto(std::string_view(text_ + at_, end - at_), buffer);
  at_ = end + 1;
  return field;
}

std::string_view LineFields::Letters(char (&letters)[2]) const {
  size_t n = 0;
  // The first two bytes of the rest that are no blanks, when they lie in its first 16 bytes.
  size_t left = size_ - at_;
  const char* window = Window(at_);
  unsigned kept = ~KindsOf16(window).blanks & (left >= 16 ? 0xFFFFu : (1u << left) - 1);
  for (; kept != 0 && n < 2; kept &= kept - 1)
    letters[n++] = kUpcaseTable(window[__builtin_ctz(kept)]);
  if (n == 2 || left <= 16) return std::string_view(letters, n);
  // Fewer than two found in a longer rest: the search starts over from at_, byte by byte.
  n = 0;
  for (size_t i = at_; i < size_ && n < 2; ++i)
    if (text_[i] != ' ') letters[n++] = kUpcaseTable(text_[i]);
  return std::string_view(letters, n);
}

std::string_view LineFields::Rest(char* buffer) const {
  size_t left = size_ - at_;
  if (left < 16) {
    ByteKinds k = KindsOf16(Window(at_));
    if (static_cast<size_t>(__builtin_ctz(k.commas)) == left) return Cleaned(k, left, buffer);
  }
  return CleanInto(std::string_view(text_ + at_, left), buffer);
}

std::string_view CleanInto(std::string_view raw, char* out) {
  char* end = out;
  // Every byte is written, and the place moves on past all but blanks: no branch per byte.
  for (char c : raw) {
    *end = kUpcaseTable(c);
    end += c != ' ';
  }
  return std::string_view(out, static_cast<size_t>(end - out));
}

}  // namespace hop
