// SortLinks: orders link slots by From with a partition by key value and a selection sort for
// small parts; one dot for every small part.
#pragma once
#include "builder/builder_tables.h"

namespace hop {

// Sorts slots lo..hi, whose From values lie between keyLow and keyHigh. A part that a partition
// would hand on unchanged, with the same key bounds, is sorted as a small part, so every sort
// ends.
void SortLinks(BuilderTables& t, int lo, int hi, int keyLow, int keyHigh);

}  // namespace hop
