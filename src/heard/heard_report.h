// The report of hopheard --report: code page 437 text, German, one line per link or call with a
// tag in front ("bestätigt", "still", "neu-Link", "neu-Knoten", "gehört") so that a script can
// grep it, under a heading per kind, then one summary line.
#pragma once
#include <string>

#include "common/console.h"
#include "heard/heard_compare.h"

namespace hop {

// Writes the report to out in pieces of some kilobytes.
void WriteReport(const HeardComparison& c, OutputSink& out);
// The same as one text.
std::string ReportText(const HeardComparison& c);

// The two-letter written status of a link ("OK", "TE", ...).
std::string LinkStatusCode(uint8_t status);
// An alias as the outputs show it: its first six characters (an alias's size on the air),
// printable ASCII with other bytes as "?", blanks around removed.
std::string ShownAlias(const std::string& alias);

}  // namespace hop
