// Field taking of the list lines and update lines.
#pragma once
#include <string>
#include <string_view>

namespace hop {

// When the rest holds a comma: the text before the first comma, removed from rest together with
// the comma. Otherwise an empty field, and rest stays as it is.
std::string TakeField(std::string& rest);
// The same on a view of the rest, without copying.
std::string_view TakeField(std::string_view& rest);

// Upper-cases a text and removes every blank from it, in one pass.
std::string UpcasedWithoutBlanks(std::string_view text);
// The same into out, whose memory is used again.
void UpcaseWithoutBlanks(std::string_view text, std::string& out);

}  // namespace hop
