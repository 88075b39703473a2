/*
 * Builds the report line of a failed operation and throws it together with its parts.
 */
#include "common/program_exit.h"

#include <cstring>

namespace hop {

void ThrowRuntimeError(int err, std::string_view operation, std::string_view path) {
  // With err 2, "open" and "a.txt" the line is "Runtime error 2: open a.txt: No such file or
  // directory", and the exit status is 2.
  std::string line = "Runtime error " + std::to_string(err) + ": " + std::string(operation) + " " +
                     std::string(path) + ": " + std::strerror(err);
  throw RuntimeError{{err, line}, std::string(operation), std::string(path)};
}

}  // namespace hop
