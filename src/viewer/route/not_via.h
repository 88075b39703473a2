// Not-via items (a station, or a link "A/B") and the not-via file hopwatch.n_v.
#pragma once
#include <string_view>

#include "viewer/core/viewer.h"

namespace hop {

// Parses one item into entry EntryCount + 1; true (and EntryCount + 1) when it is accepted.
// Nothing is stored beyond entry 50.
bool AddNotViaItem(Viewer& v, std::string_view item);
// Appends the accepted items of the not-via file; a missing file is no error.
void LoadNotViaFile(Viewer& v);

}  // namespace hop
