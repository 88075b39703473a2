#include "builder/fields.h"

namespace hop {

std::string TakeField(std::string& rest) {
  size_t comma = rest.find(',');
  if (comma == std::string::npos) return std::string();
  std::string field = rest.substr(0, comma);
  rest.erase(0, comma + 1);
  return field;
}

}  // namespace hop
