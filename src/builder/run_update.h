// RunUpdate: applies an update file to the station list and the link list, in a station pass
// and a link pass over the file, and writes both lists anew.
#pragma once
#include <string>

#include "builder/builder_tables.h"

namespace hop {

// fileName is the name as typed (used to open the file, relative to the current directory);
// displayName is the same in code page 437, for the messages. An update file that cannot be
// opened at the start ends the run with nothing changed, one that cannot be opened again for the
// link pass after the station list was written; both with the error number of the open as exit
// status.
void RunUpdate(BuilderTables& t, const std::string& fileName, const std::string& displayName);

}  // namespace hop
