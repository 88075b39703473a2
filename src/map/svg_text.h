// Text as the SVG map writes it: numbers to a tenth, degrees the German way, and code page 437
// texts in UTF-8, fit to stand in XML.
#pragma once
#include <string>

namespace hop {

// A coordinate or length to one decimal, without a trailing ".0"; never "-0".
std::string Num(double v);
// A degree value for graticule labels, German style ("9,5").
std::string DegreeText(double v);
// Code page 437 text as the drawing shows it: UTF-8, control characters other than the tab (and
// the line feed when keepLines) as "?". A station's call so drawn is its key on the web page too.
std::string DrawnText(const std::string& cp437, bool keepLines = false);
// DrawnText with the XML specials escaped.
std::string XmlText(const std::string& cp437, bool keepLines = false);

}  // namespace hop
