// hopheard --kiss-file: a capture of KISS frames (a file, or standard input) read to its end
// into the database, in batches, each committed together with the place in the capture it
// reached; a capture read before is known by its first bytes and read on from that place.
#pragma once
#include "heard/heard_intake.h"

namespace hop {

inline constexpr size_t kCaptureChunk = 1 << 18;

int ReadCapture(const IntakeRequest& request, HeardConsole& console);

}  // namespace hop
