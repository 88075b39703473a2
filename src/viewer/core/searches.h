// The list answers: stations on a frequency and calls beginning with a prefix.
#pragma once
#include "viewer/core/viewer.h"

namespace hop {

// Always answers (on the console the program then ends).
void ListByFrequency(Viewer& v);
// True when at least one call was listed (console: the program then ends). In remote mode it
// sends its own closing message when nothing was found.
bool ListByPrefix(Viewer& v);

}  // namespace hop
