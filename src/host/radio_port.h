// A radio user's port: a link of the TNC (agw_link.h) in the user table. It has no descriptors;
// what the user is sent goes to the link, which sends it as the channel takes it, and the bound
// on unsent output counts what the link holds. Closing the port disconnects the link, after the
// last output has been acknowledged unless the user is gone.
#pragma once
#include <cstddef>
#include <memory>

#include "host/agw_link.h"
#include "host/user_table.h"

namespace hop {

// Input from the air cannot be held back at the TNC as a TCP user's is held in the kernel: a
// radio user with more unhandled lines is dropped.
inline constexpr size_t kMaxRadioLines = 256;

std::unique_ptr<UserPort> RadioUserPort(AgwLink& link, int linkId);

}  // namespace hop
