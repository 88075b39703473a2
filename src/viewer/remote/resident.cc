// Placeholder until the host interface exists: no host ever answers.
#include "viewer/remote/resident.h"

namespace hop {

bool TryGoResident(Viewer&) { return false; }

}  // namespace hop
