// hopheard --json: the report's content as one JSON object (UTF-8), for scripts and the map.
// Its keys are an interface (hopheard(1) lists them): times are Unix seconds, null for never.
#pragma once
#include <string>

#include "heard/heard_compare.h"

namespace hop {

std::string ReportJson(const HeardComparison& c);

}  // namespace hop
