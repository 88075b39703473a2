/*
 * Classifies update lines by their first characters and cuts out blanks or prefixes, returning
 * copies that do not depend on the caller's buffer.
 */
#include "builder/update_line.h"

namespace hop {

bool IsCommentLine(std::string_view line) {
  return !line.empty() && (line[0] == '#' || line[0] == ';');
}

std::string WithoutLeadingBlanks(std::string_view line) {
  size_t first = line.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : std::string(line.substr(first));
}

bool IsUpdateLineOfKind(std::string_view line, char kind) {
  // A line without a colon gives npos and fails here too; passing proves that characters 0 and 1
  // exist.
  if (line.find(':') != 2) return false;
  return line[1] == kind && (line[0] == 'A' || line[0] == 'M' || line[0] == 'D');
}

std::string EntryText(std::string_view line) {
  size_t colon = line.find(':');
  return colon == std::string_view::npos ? std::string() : std::string(line.substr(colon + 1));
}

}  // namespace hop
