// The viewer's command line: banner and RunSingleQuery with its readings in order.
#pragma once
#include <string>
#include <string_view>

#include "viewer/core/viewer.h"

namespace hop {

std::string ViewerBanner();

// Where the scan of the number syntax ended, and whether it failed there.
struct NumberScan {
  size_t end = 0;   // index of the character where the scan ended or failed
  bool ok = false;  // false when it failed
};
NumberScan ScanViewerNumber(std::string_view text);

void RunSingleQuery(Viewer& v);

}  // namespace hop
