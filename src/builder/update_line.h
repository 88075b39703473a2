// The kinds of lines of an update file: comments, station updates ("AS:", "MS:", "DS:") and link
// updates ("AL:", "ML:", "DL:"), and the entry text after the colon.
#pragma once
#include <string>
#include <string_view>

namespace hop {

// First character "#" or ";", tested on the line as read (update file and station list alike).
bool IsCommentLine(std::string_view line);

// The line without the blanks at its beginning.
std::string WithoutLeadingBlanks(std::string_view line);

// True when `line` (leading blanks already removed) is an update line of the given kind ('S' or
// 'L'): its first ":" is the third character, the second is the kind, the first "A", "M" or "D".
// Upper case only.
bool IsUpdateLineOfKind(std::string_view line, char kind);

// The text after the first colon (empty when there is none).
std::string EntryText(std::string_view line);

}  // namespace hop
