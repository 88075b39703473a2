#include "heard/live_intake.h"

namespace hop {

int HearLive(const IntakeRequest&, HeardConsole& console) {
  console.err.Write("hopheard: live sources are not built yet\n");
  return 3;
}

}  // namespace hop
