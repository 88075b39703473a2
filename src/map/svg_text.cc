/*
 * Formats numbers and code page 437 texts for the SVG. Texts go through DrawnText first, and
 * XmlText then escapes its result.
 */
#include "map/svg_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/console.h"

namespace hop {

std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  std::string s = buf;
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  // Must follow the cut: -0.04 prints as "-0.0" and becomes "-0" only there.
  if (s == "-0") s = "0";
  return s;
}

std::string DegreeText(double v) {
  char buf[32];
  double r = std::round(v * 100) / 100;
  // Whole degrees print without decimals, 9.5 as "9,5". The sign is dropped.
  if (std::fabs(r - std::round(r)) < 1e-9)
    std::snprintf(buf, sizeof buf, "%.0f", std::fabs(r));
  else
    std::snprintf(buf, sizeof buf, "%g", std::fabs(r));
  std::string s = buf;
  std::replace(s.begin(), s.end(), '.', ',');
  return s;
}

std::string DrawnText(const std::string& cp437, bool keepLines) {
  static const ConsoleCharset utf8 = ConsoleCharset::Named("UTF-8");
  std::string text = utf8.FromCp437(cp437);
  // Works bytewise on UTF-8, since bytes of multi-byte characters are 0x80 or above; the cast
  // keeps them from comparing as negative.
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && !(keepLines && c == '\n')) c = '?';
  return text;
}

std::string XmlText(const std::string& cp437, bool keepLines) {
  std::string text = DrawnText(cp437, keepLines);
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace hop
