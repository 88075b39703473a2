// hopbuild's answer to --help.
#pragma once
#include <string>

namespace hop {

// Code page 437, lines ended by "\n".
std::string BuilderHelpText();

}  // namespace hop
