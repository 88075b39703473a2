// Field taking of the list lines and update lines.
#pragma once
#include <string>
#include <string_view>

namespace hop {

// When the rest holds a comma: the text before the first comma, removed from rest together with
// the comma. Otherwise an empty field, and rest stays as it is.
std::string TakeField(std::string& rest);

}  // namespace hop
