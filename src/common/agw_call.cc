/*
 * Checks and normalizes text that comes from options or from a TNC, using plain ASCII comparisons,
 * so the locale has no influence on the result.
 */
#include "common/agw_call.h"

#include <charconv>

namespace hop {

bool SplitTncAddress(const std::string& text, std::string& host, std::string& port) {
  // Splitting at the last colon keeps an unbracketed IPv6 host whole: "::1:8000" gives "::1" and
  // "8000".
  size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  host = text.substr(0, colon);
  port = text.substr(colon + 1);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  int number = 0;
  auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
  // host and port are already overwritten when this yields false. The end check refuses "80x",
  // where from_chars stops at the x; "+80" fails because from_chars takes no plus sign.
  return !host.empty() && !port.empty() && ec == std::errc() && end == port.data() + port.size() &&
         number >= 1 && number <= 65535;
}

std::string PrintableTncText(std::string_view text) {
  std::string r;
  for (char c : text.substr(0, 200)) {
    if (c == '\0' || c == '\r' || c == '\n') continue;
    r += (c >= ' ' && c <= '~') ? c : '?';
  }
  return r;
}

std::optional<std::string> CheckAgwCall(std::string_view text) {
  std::string call;
  size_t dash = text.find('-');
  std::string_view base = text.substr(0, dash);
  if (base.empty() || base.size() > 6) return std::nullopt;
  for (char c : base) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return std::nullopt;
    call += c;
  }
  if (dash == std::string_view::npos) return call;
  std::string_view ssid = text.substr(dash + 1);
  // A leading zero is refused only with two digits: "-01" fails, "-0" passes and is dropped below.
  if (ssid.empty() || ssid.size() > 2 || (ssid.size() == 2 && ssid[0] == '0')) return std::nullopt;
  int n = 0;
  for (char c : ssid) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n > 15) return std::nullopt;
  if (n != 0) call += "-" + std::to_string(n);
  return call;
}

}  // namespace hop
