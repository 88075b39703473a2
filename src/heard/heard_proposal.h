// hopheard --update FILE: the update file that brings the lists in line with what was heard, in
// the form hopbuild reads (code page 437, CR LF): "AS:" for heard nodes the station list lacks,
// "AL:" for heard links the link list lacks, "ML:" for confirmed links with an older Stand, and
// for links gone quiet a comment (or "ML:" with the status that --quiet-status asks for). Every
// update line follows a comment that says what it does in the words of hopbuild --check.
#pragma once
#include <optional>
#include <string>

#include "heard/heard_compare.h"

namespace hop {

struct ProposalCounts {
  int stations = 0, newLinks = 0, stands = 0, quietChanged = 0, quietNoted = 0;
};

// The file's bytes. fileName (code page 437) is named in its first comment lines.
std::string ProposalText(const HeardComparison& c, std::optional<char> quietStatus,
                         const std::string& fileName, ProposalCounts* counts = nullptr);

}  // namespace hop
