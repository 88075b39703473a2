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

// The two passes of RunUpdate without the writing, each with its stage lines: the station pass
// reads the station list and applies the station lines (the table is not yet sorted); the link
// pass, after SwitchToLinkTable, reads the link list against the station table and applies the
// link lines (not yet sorted). lineCounter runs on from the station pass into the link pass.
void RunStationPass(BuilderTables& t, const std::string& fileName, const std::string& displayName,
                    int16_t& lineCounter);
void RunLinkPass(BuilderTables& t, const std::string& fileName, const std::string& displayName,
                 int16_t& lineCounter);

}  // namespace hop
