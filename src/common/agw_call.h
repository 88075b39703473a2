// Calls and addresses as a software TNC takes them, for every program that speaks to one
// (hophost's radio users, hopheard's listening): the AX.25 call check, HOST:PORT of a TNC, and
// the TNC's own text made fit for a log line.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace hop {

// An AX.25 call as a TNC takes it: 1 to 6 letters and digits, optionally "-" and an SSID from
// 0 to 15; upper-cased, "-0" dropped. nullopt for anything else.
std::optional<std::string> CheckAgwCall(std::string_view text);
// HOST:PORT of a TNC, the host possibly in brackets ([::1]:8000), the port 1 to 65535.
bool SplitTncAddress(const std::string& text, std::string& host, std::string& port);
// Text from the TNC as the log shows it: printable ASCII only, at most 200 characters.
std::string PrintableTncText(std::string_view text);

}  // namespace hop
