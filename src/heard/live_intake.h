// hopheard --agw and --kiss: a live source heard until SIGTERM, SIGINT or SIGHUP, each batch
// committed at most a second after its first frame, everything committed at the end.
#pragma once
#include "heard/heard_intake.h"

namespace hop {

int HearLive(const IntakeRequest& request, HeardConsole& console);

}  // namespace hop
