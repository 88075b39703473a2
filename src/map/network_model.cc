// Small helpers shared by the map's writers.
#include "map/network_model.h"

#include "common/codes.h"

namespace hop {

namespace {

// Strips blanks but no other white space; a text of blanks alone returns early, so both searches
// below find a character.
std::string Trimmed(std::string_view text) {
  size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return {};
  size_t end = text.find_last_not_of(' ');
  return std::string(text.substr(begin, end - begin + 1));
}

// Folds ASCII small letters to capitals without using the locale; digits pass unchanged.
bool InRange(char c, char low, char high) {
  char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  return upper >= low && upper <= high;
}

}  // namespace

// "9310" gives "10" from position 2 and "93" from position 0, hence "10/93". The length test keeps
// both parts complete.
std::string DateText(const std::string& stand) {
  if (stand.size() < 4 || Trimmed(stand).empty()) return {};
  return stand.substr(2, 2) + "/" + stand.substr(0, 2);
}

// Trims before looking for brackets, because padding outside them would hide them. The size test
// keeps a lone bracket from counting as a pair.
std::string StationStatusText(uint8_t code) {
  std::string word = Trimmed(StationStatusWord(code));
  if (word.size() >= 2 && word.front() == '(' && word.back() == ')')
    word = word.substr(1, word.size() - 2);
  return word;
}

std::string LinkStatusText(uint8_t code) { return Trimmed(LinkStatusWord(code)); }

// The length is tested first, so the six index accesses stay in range.
bool IsWellFormedLocator(const std::string& locator) {
  return locator.size() == 6 && InRange(locator[0], 'A', 'R') && InRange(locator[1], 'A', 'R') &&
         InRange(locator[2], '0', '9') && InRange(locator[3], '0', '9') &&
         InRange(locator[4], 'A', 'X') && InRange(locator[5], 'A', 'X');
}

}  // namespace hop
