// The route report as a caption: the link symbols between the calls of a route line ("<9600>",
// "(4800)", "<>-X-<>", "<--->", "< ??? >") are never broken across lines.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace hop {

// The link symbols of a line as [begin, end) spans, in order.
std::vector<std::pair<size_t, size_t>> LinkSymbolSpans(const std::string& line);

// The line in pieces of at most `width` characters, broken only at blanks outside the link
// symbols (the blank itself is dropped); a piece that cannot be broken stays longer.
std::vector<std::string> WrapCaptionLine(const std::string& line, size_t width);

}  // namespace hop
