// The findings of a line as text, for every file a check reads (the lists and the update file).
#pragma once
#include <string>

#include "builder/check_findings.h"
#include "common/text_reader.h"

namespace hop {

// The findings of one line's text: control codes, a line read as UTF-8 (a note), characters
// without a code page 437 form, UTF-8 mixed with code page 437, a line cut at 255 characters.
void CheckLineText(const std::string& line, const LineFacts& facts, Place at,
                   FindingList& findings);

// The finding of a file's first line that began with a byte order mark (a note: it is dropped).
void CheckFileStart(const LineFacts& facts, Place at, FindingList& findings);

}  // namespace hop
