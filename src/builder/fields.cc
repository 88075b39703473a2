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

std::string UpcasedWithoutBlanks(std::string_view text) {
  std::string result;
  UpcaseWithoutBlanks(text, result);
  return result;
}

namespace {

// UpcaseChar of every code, looked up instead of decided for every character of a list.
struct UpcaseTable {
  unsigned char code[256];
  constexpr UpcaseTable() : code() {
    for (int c = 0; c < 256; ++c) code[c] = UpcaseChar(static_cast<unsigned char>(c));
  }
};
constexpr UpcaseTable kUpcase;

}  // namespace

void UpcaseWithoutBlanks(std::string_view text, std::string& out) {
  out.resize(text.size());
  const unsigned char* src = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* stop = src + text.size();
  char* end = out.data();
  // Every byte is written, and the place moves on past all but blanks: no branch per byte.
  while (src != stop) {
    unsigned char c = *src++;
    *end = static_cast<char>(kUpcase.code[c]);
    end += c != ' ';
  }
  out.resize(static_cast<size_t>(end - out.data()));
}

}  // namespace hop
