// Field taking of the list lines and update lines.
#pragma once
#include <string>
#include <string_view>

namespace hop {

// When the rest holds a comma: the text before the first comma, removed from rest together with
// the comma. Otherwise an empty field, and rest stays as it is.
std::string TakeField(std::string& rest);
// The same on a view of the rest, without copying.
inline std::string_view TakeField(std::string_view& rest) {
  // Fields are a few characters long: a plain loop beats a call to find one comma.
  const char* p = rest.data();
  for (size_t i = 0; i < rest.size(); ++i) {
    if (p[i] == ',') {
      std::string_view field(p, i);
      rest.remove_prefix(i + 1);
      return field;
    }
  }
  return {};
}

// FitText and RightAlignText into out, whose memory is used again.
inline void AssignFitted(std::string& out, std::string_view text, size_t n) {
  size_t k = text.size() < n ? text.size() : n;
  out.assign(text.data(), k);
  out.append(n - k, ' ');
}
inline void AssignRightAligned(std::string& out, std::string_view text, size_t n) {
  if (text.size() >= n) {
    out.assign(text.data(), n);
  } else {
    out.assign(n - text.size(), ' ');
    out.append(text);
  }
}

// Upper-cases a text and removes every blank from it, in one pass.
std::string UpcasedWithoutBlanks(std::string_view text);
// The same into out, whose memory is used again.
void UpcaseWithoutBlanks(std::string_view text, std::string& out);

}  // namespace hop
