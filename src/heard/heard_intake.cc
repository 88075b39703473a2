#include "heard/heard_intake.h"

namespace hop {

int RunIntake(const IntakeRequest&, HeardConsole& console) {
  console.err.Write("hopheard: intake is not built yet\n");
  return kHeardUsageError;
}

}  // namespace hop
