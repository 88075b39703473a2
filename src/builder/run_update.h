// RunUpdate: applies an update file to the station list and the link list.
#pragma once
#include <string>

#include "builder/builder_tables.h"

namespace hop {

// fileName is the name as typed (used to open the file); displayName is the same in code page
// 437, for the messages.
void RunUpdate(BuilderTables& t, const std::string& fileName, const std::string& displayName);

}  // namespace hop
