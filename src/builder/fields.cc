#include "builder/fields.h"

#include "builder/line_fields.h"

namespace hop {

std::string TakeField(std::string& rest) {
  size_t comma = rest.find(',');
  if (comma == std::string::npos) return std::string();
  std::string field = rest.substr(0, comma);
  rest.erase(0, comma + 1);
  return field;
}

std::string UpcasedWithoutBlanks(std::string_view text) {
  std::string result;
  UpcaseWithoutBlanks(text, result);
  return result;
}

void UpcaseWithoutBlanks(std::string_view text, std::string& out) {
  out.resize(text.size());
  out.resize(CleanInto(text, out.data()).size());
}

}  // namespace hop
