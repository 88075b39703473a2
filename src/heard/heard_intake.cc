/*
 * Hands an intake request to the capture reader or the live listener according to its mode, and
 * supplies the small helpers around an intake: the texts for a database error, the text of a local
 * time and the number of a pending signal. The two error texts switch over the same faults, so a
 * new fault needs a case in both.
 */
#include "heard/heard_intake.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <ctime>

#include "heard/capture_reader.h"
#include "heard/heard_schema.h"
#include "heard/live_intake.h"

namespace hop {

std::string LocalMinuteText(int64_t when) {
  std::time_t t = static_cast<std::time_t>(when);
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  size_t n = std::strftime(text, sizeof text, "%d.%m.%Y %H:%M", &local);
  // strftime returns the length without the closing zero, or 0 if the text did not fit; a
  // four-digit year takes 16 of the 32 bytes.
  return std::string(text, n);
}

std::string StoreMessage(const std::string& path, const StoreError& e) {
  switch (e.fault) {
    case StoreFault::kFull:
      // \x81 is the u umlaut in code page 437; the escape ends at the r only because r is no hex
      // digit.
      return "kein Platz mehr f\x81r die Datenbank " + path + " (" + e.detail +
             "); was bis dahin gespeichert war, bleibt.";
    case StoreFault::kReadOnly:
      return "die Datenbank " + path +
             " kann nicht geschrieben werden: Datei oder Verzeichnis nur lesbar (" + e.detail +
             ").";
    case StoreFault::kLocked:
      return "in die Datenbank " + path + " schreibt schon ein anderes hopheard (" + e.detail +
             ").";
    case StoreFault::kNotHeard:
      return path + " ist keine Datenbank von hopheard (" + e.detail + ").";
    case StoreFault::kNewer:
      return "die Datenbank " + path + " ist von einem neueren hopheard (" + e.detail +
             "); dieses kennt Version " + std::to_string(kHeardSchemaVersion) + ".";
    // These two leave the switch for the general sentence below, which relies on the detail alone.
    case StoreFault::kOther:
    case StoreFault::kNone:
      break;
  }
  return "Datenbank " + path + ": " + e.detail + ".";
}

std::string StoreLogText(const std::string& path, const StoreError& e) {
  const char* what = "";
  switch (e.fault) {
    case StoreFault::kFull:
      what = "no room left";
      break;
    case StoreFault::kReadOnly:
      what = "cannot be written";
      break;
    case StoreFault::kLocked:
      what = "another hopheard writes into it";
      break;
    case StoreFault::kNotHeard:
      what = "not a database of hopheard";
      break;
    case StoreFault::kNewer:
      what = "made by a newer hopheard";
      break;
    case StoreFault::kOther:
    case StoreFault::kNone:
      what = "error";
      break;
  }
  return "database " + path + ": " + what + " (" + e.detail + ")";
}

int TakeSignal(int fd) {
  signalfd_siginfo info{};
  // A failed or short read gives 0, which is no signal's number.
  if (read(fd, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) return 0;
  return static_cast<int>(info.ssi_signo);
}

int RunIntake(const IntakeRequest& request, HeardConsole& console) {
  // Every mode other than kKissFile is heard live.
  if (request.options.mode == HeardMode::kKissFile) return ReadCapture(request, console);
  return HearLive(request, console);
}

}  // namespace hop
