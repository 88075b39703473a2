// What hophost itself tells its users, code page 437 with CR line ends: the call sign asked for,
// the waits, the refusals and the ends of a session that hophost, not an extension, decides.
#pragma once
#include <string_view>

namespace hop {

inline constexpr std::string_view kAskCall = "Bitte Rufzeichen eingeben: ";
inline constexpr std::string_view kBadCall = "Ung\x81ltiges Rufzeichen.\r";
inline constexpr std::string_view kBusy =
    "Das Programm ist gerade belegt. Bitte warten Sie, Sie kommen gleich an die Reihe.\r";
inline constexpr std::string_view kNoExtension =
    "Zur Zeit ist kein Programm angemeldet. Bitte versuchen Sie es sp\x84ter wieder.\r";
inline constexpr std::string_view kWaitExtension =
    "Zur Zeit ist kein Programm angemeldet. Bitte warten...\r";
inline constexpr std::string_view kGone =
    "\rDas Programm ist nicht mehr erreichbar. Die Verbindung wird beendet.\r";
inline constexpr std::string_view kTooMany =
    "Zu viele Benutzer. Bitte versuchen Sie es sp\x84ter wieder.\r";
inline constexpr std::string_view kLoginTimeout =
    "\rZeit abgelaufen: kein g\x81ltiges Rufzeichen erhalten. Die Verbindung wird beendet.\r";
inline constexpr std::string_view kIdleTimeout =
    "\rZeit abgelaufen: zu lange keine Eingabe. Die Verbindung wird beendet.\r";

}  // namespace hop
