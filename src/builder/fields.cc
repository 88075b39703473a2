#include "builder/fields.h"

#include "common/cp437.h"

namespace hop {

std::string TakeField(std::string& rest) {
  size_t comma = rest.find(',');
  if (comma == std::string::npos) return std::string();
  std::string field = rest.substr(0, comma);
  rest.erase(0, comma + 1);
  return field;
}

std::string_view TakeField(std::string_view& rest) {
  size_t comma = rest.find(',');
  if (comma == std::string_view::npos) return {};
  std::string_view field = rest.substr(0, comma);
  rest.remove_prefix(comma + 1);
  return field;
}

std::string UpcasedWithoutBlanks(std::string_view text) {
  std::string result(text.size(), '\0');
  size_t n = 0;
  for (char c : text)
    if (c != ' ') result[n++] = static_cast<char>(UpcaseChar(static_cast<unsigned char>(c)));
  result.resize(n);
  return result;
}

}  // namespace hop
