// The ports of hophost's own kinds of users: a TCP connection, and standard input and output.
#pragma once
#include <memory>

#include "host/user_table.h"

namespace hop {

// An accepted TCP connection (non-blocking); closed when the user leaves.
std::unique_ptr<UserPort> TcpUserPort(int fd);
// Standard input and output (output made non-blocking by the caller); left open.
std::unique_ptr<UserPort> StdioUserPort();

}  // namespace hop
