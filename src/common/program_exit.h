// The one way an operation below main ends the program: main catches ProgramExit, prints its
// message (if any) as a line and exits with its status.
#pragma once
#include <string>
#include <string_view>

namespace hop {

struct ProgramExit {
  int status = 0;
  std::string message;  // code page 437; printed by main as one line when not empty
};

// The exit status that reports a slot number (a stopped list reader): its low 8 bits, which is
// what the system keeps of it; a slot whose low 8 bits are 0 gives 255, so that a run stopped by
// an error never ends with the status of success.
inline int SlotExitStatus(int slot) {
  int status = slot & 0xFF;
  return status == 0 ? 255 : status;
}

// What ThrowRuntimeError throws: the ProgramExit of a failed file or console operation, with
// what failed kept apart, for a caller that must say it in other words (a remote user).
struct RuntimeError : ProgramExit {
  std::string operation;  // "open", "read", "write", "create", "close"
  std::string path;       // the file as the message names it
};

// Builds the "Runtime error N" report of a failed file or console operation and throws it.
// The status is the errno value; the line names the operation and the file.
[[noreturn]] void ThrowRuntimeError(int err, std::string_view operation, std::string_view path);

}  // namespace hop
