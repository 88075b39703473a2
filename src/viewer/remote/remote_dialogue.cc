/*
 * Runs the menu dialogue of a remote user as a state machine over RemoteDialogue::State.
 * StartRemoteSession loads the data and opens the main menu; after that HandleRemoteLine takes a
 * line word by word, and Act passes each word to the current menu or input state. Handlers change
 * the state and may leave a question in the output buffer, while HandleLine sends the closing
 * prompt once the words are used up. The route request in the Viewer lives across lines, and
 * SessionEndFlag tells the caller that the session is over.
 */
#include "viewer/remote/remote_dialogue.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "common/cp437.h"
#include "common/program_exit.h"
#include "viewer/core/command_line.h"
#include "viewer/core/fast_file.h"
#include "viewer/core/searches.h"
#include "viewer/core/station_report.h"
#include "viewer/core/statistics_help.h"
#include "viewer/geo/locator_query.h"
#include "viewer/route/not_via.h"
#include "viewer/route/route_report.h"

namespace hop {
namespace {

constexpr std::string_view kFirstMainPrompt = "\r(I)nfo (R)oute (H)ilfe (S)tat (Q)uit\r%c de %y >";
constexpr std::string_view kMainPrompt = "\r(I)nfo (R)oute (H)elp (S)tat (Q)uit\r%c de %y >";
constexpr std::string_view kInfoPrompt =
    "\r(C)all (F)req (L)oc (P)refix (H)elp (Q)uit (M)ain\r%c de %y >";
constexpr std::string_view kRoutePrompt =
    "\r(S)tart (E)nd (N)ot_Via (H)elp (Q)uit (M)ain\r%c de %y >";
constexpr std::string_view kInvalid = "\rUng\x81ltiger Befehl oder falsche Eingabe \r";
// The literal is split because a hex escape takes in all hex digits that follow: the c of "chsten"
// would become part of \x84.
constexpr std::string_view kFarewell =
    "\r73 und bis zum n\x84"
    "chsten mal...\r";
constexpr std::string_view kNotFound = "\rCall nicht gefunden oder ung\x81ltige Eingabe!";

void Say(Viewer& v, std::string_view text) {
  v.out.Replace(text);
  v.out.Send();
}

// Puts the question into the buffer without sending it. HandleLine sends it if the line ends while
// the input is still awaited, so "C CALL" in the info menu can supply the call along with its
// command.
void Ask(Viewer& v, RemoteDialogue& d, std::string_view prompt, MenuState next) {
  v.out.Replace(prompt);
  d.State = next;
}

// Clearing the list also sets EntryCount to 0, and that count doubles as the progress of the
// request: 0 nothing entered, 1 start known, 2 destination known too, 3 and above not-via items.
void ForgetRoute(Viewer& v) {
  v.route.NotVia.ClearAll();
  v.route.RouteStart = 0;
  v.route.RouteDestination = 0;
}

// The input field: the first 9 characters of the remaining line, blank-filled, upper case.
void TakeInputField(Viewer& v, const std::string& rest) {
  v.QueryText = Upcased((rest + std::string(9, ' ')).substr(0, 9));
}

void MainMenuCommand(Viewer& v, RemoteDialogue& d, char c) {
  switch (c) {
    case 'I':
      d.State = MenuState::InfoMenu;
      break;
    case 'R':
      ForgetRoute(v);
      d.State = MenuState::RouteMenu;
      break;
    case 'H':
      ShowHelp(v, 0);
      break;
    case 'S':
      ShowStatistics(v);
      break;
    case 'Q':
      // Sets just the flag; the farewell follows in HandleLine after its loop.
      d.SessionEndFlag = 1;
      break;
    default:
      Say(v, kInvalid);
  }
}

void InfoMenuCommand(Viewer& v, RemoteDialogue& d, char c) {
  switch (c) {
    case 'C':
      Ask(v, d, "\rRufzeichen eingeben >", MenuState::AwaitCall);
      break;
    case 'F':
      Ask(v, d, "\rFrequenz eingeben >", MenuState::AwaitFrequency);
      break;
    case 'L':
      Ask(v, d, "\rLocator eingeben >", MenuState::AwaitLocator);
      break;
    case 'P':
      Ask(v, d, "\rPrefix eingeben >", MenuState::AwaitPrefix);
      break;
    case 'H':
      ShowHelp(v, 1);
      break;
    case 'M':
      d.State = MenuState::MainMenu;
      break;
    case 'Q':
      d.SessionEndFlag = 1;
      break;
    default:
      Say(v, kInvalid);
  }
}

void RouteMenuCommand(Viewer& v, RemoteDialogue& d, char c) {
  int count = v.route.NotVia.EntryCount;
  switch (c) {
    case 'S':
      Ask(v, d, "\rStart-Call eingeben >", MenuState::AwaitStart);
      break;
    case 'E':
      if (count < 1)
        Say(v, "\rZuerst Start-Call eingeben!");
      else
        Ask(v, d, "\rZiel-Call eingeben >", MenuState::AwaitDestination);
      break;
    case 'N':
      // Items start at place 3, so at least 2 means that start and destination are in. At 50 the
      // last place of the arrays is taken.
      if (count < 2)
        Say(v, "\rZuerst Start- und Ziel-Call eingeben!");
      else if (count >= kNotViaEntries)
        Say(v, "\rZu viele Not_Via-Angaben!");
      else
        Ask(v, d, "\rNicht routen via >", MenuState::AwaitNotVia);
      break;
    case 'H':
      ShowHelp(v, 2);
      break;
    case 'M':
      d.State = MenuState::MainMenu;
      break;
    case 'Q':
      d.SessionEndFlag = 1;
      break;
    default:
      Say(v, kInvalid);
  }
}

void NotViaInput(Viewer& v, RemoteDialogue& d, const std::string& rest) {
  NotViaList& list = v.route.NotVia;
  // An empty line drops the items but keeps start and destination, hence the count of 2 and not 0.
  // No route is computed here.
  if (rest.empty()) {
    for (int j = 3; j <= list.EntryCount && j <= kNotViaEntries; ++j) list.ClearEntry(j);
    list.EntryCount = 2;
    Say(v, "\rNot_Via-Liste gel\x94scht!\r");
    d.State = MenuState::RouteMenu;
    return;
  }
  // On failure the state stays AwaitNotVia, so the next word is taken as another try.
  if (!AddNotViaItem(v, rest)) {
    v.out.Replace(std::string("\rCall(s) nicht gefunden oder ung\x81ltige Eingabe!") +
                  "\rNicht routen via >");
    return;
  }
  ComputeRoute(v);
  d.State = MenuState::RouteMenu;
}

void InputState(Viewer& v, RemoteDialogue& d, const std::string& rest) {
  // Not-via input goes ahead of the 9-character field because it needs the uncut text: a link such
  // as CALL1/CALL2 is already longer.
  if (d.State == MenuState::AwaitNotVia) return NotViaInput(v, d, rest);
  TakeInputField(v, rest);
  NotViaList& list = v.route.NotVia;
  switch (d.State) {
    case MenuState::AwaitCall:
      // Returning without a change of state keeps the question open; the cases that break instead
      // go back to the info menu below.
      if (FindStation(v, v.QueryText) == 0) {
        v.out.Replace(std::string(kNotFound) + "\rRufzeichen eingeben >");
        return;
      }
      ShowStationInfo(v);
      d.State = MenuState::InfoMenu;
      return;
    case MenuState::AwaitFrequency:
      ListByFrequency(v);
      break;
    case MenuState::AwaitLocator:
      ShowLocator(v);
      break;
    case MenuState::AwaitPrefix:
      ListByPrefix(v);
      break;
    case MenuState::AwaitStart:
      // A failed search overwrites the old start with 0, but the state stays AwaitStart, so no
      // route is computed until a call is found.
      v.route.RouteStart = static_cast<int16_t>(FindStation(v, v.QueryText));
      if (v.route.RouteStart == 0) {
        v.out.Replace(std::string(kNotFound) + "\rStart-Call eingeben >");
        return;
      }
      if (list.EntryCount == 0) list.EntryCount = 1;
      // The not-via file is loaded while the list holds no items. With a count of 5, a new start
      // keeps the three items already there and just computes the route again.
      if (list.EntryCount == 2) LoadNotViaFile(v);
      if (list.EntryCount >= 2) ComputeRoute(v);
      d.State = MenuState::RouteMenu;
      return;
    case MenuState::AwaitDestination:
      v.route.RouteDestination = static_cast<int16_t>(FindStation(v, v.QueryText));
      if (v.route.RouteDestination == 0) return;  // the destination prompt goes out again
      // The first destination moves the count from 1 to 2 and loads the file. A later one finds 2
      // or more and leaves the list as it is.
      if (list.EntryCount == 1) {
        list.EntryCount = 2;
        LoadNotViaFile(v);
      }
      ComputeRoute(v);
      d.State = MenuState::RouteMenu;
      return;
    default:
      return;
  }
  d.State = MenuState::InfoMenu;
}

bool InMenu(MenuState s) {
  return s == MenuState::MainMenu || s == MenuState::InfoMenu || s == MenuState::RouteMenu;
}

void Act(Viewer& v, RemoteDialogue& d, const std::string& rest) {
  // Input states get the whole remaining line, menus just its first letter. In a menu an empty
  // line gives the letter 0 and so the answer for an invalid command.
  if (!InMenu(d.State)) return InputState(v, d, rest);
  // The command letter: the first character, a to z upper-cased; none on an empty rest.
  char c = rest.empty() ? '\0' : rest[0];
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  switch (d.State) {
    case MenuState::MainMenu:
      return MainMenuCommand(v, d, c);
    case MenuState::InfoMenu:
      return InfoMenuCommand(v, d, c);
    default:
      return RouteMenuCommand(v, d, c);
  }
}

// What the system's error number means, in the user's words, for the errors a query can meet.
std::string ErrorMeaning(int err) {
  switch (err) {
    case ENOENT:
      return "Datei nicht vorhanden";
    case EACCES:
    case EPERM:
      return "keine Berechtigung";
    case EISDIR:
      return "ist ein Verzeichnis";
    case EIO:
      return "Ein-/Ausgabefehler";
    case EMFILE:
    case ENFILE:
      return "zu viele offene Dateien";
    case ENOMEM:
      return "Speicher zu klein";
    default:
      return "";
  }
}

// The user's line for a failed operation: the file by its name alone (where the data directory
// lies is the sysop's business), what could not be done with it, and the error.
std::string FailureReason(const RuntimeError& e) {
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is kept as
  // the name.
  std::string file = e.path.substr(e.path.find_last_of('/') + 1);
  std::string what = e.operation == "open"   ? "kann nicht ge\x94"
                                               "ffnet werden"
                     : e.operation == "read" ? "kann nicht gelesen werden"
                                             : "kann nicht geschrieben werden";
  std::string number = "Runtime error " + std::to_string(e.status);
  std::string meaning = ErrorMeaning(e.status);
  // Error 2 on opening gives "Hopwatch.STN kann nicht geöffnet werden (Runtime error 2: Datei
  // nicht vorhanden)."; an error without a known meaning shows its number alone.
  return file + " " + what + " (" + number + (meaning.empty() ? "" : ": " + meaning) + ").";
}

// One failure is told to three listeners: the user gets the German reason, the error log the
// exception's message, and the host that message or, if it is empty, the status number.
void EndSessionFor(Viewer& v, RemoteDialogue& d, const ProgramExit& e, const std::string& reason) {
  Say(v, "\rDie Anfrage kann nicht beantwortet werden: " + reason + "\r");
  if (d.errorLog != nullptr && !e.message.empty()) {
    d.errorLog->Write(e.message + "\n");
    d.errorLog->Flush();
  }
  if (d.endReason) d.endReason(e.message.empty() ? "error " + std::to_string(e.status) : e.message);
  d.SessionEndFlag = 1;
}

// Runs one entry's work; a condition that would end the program ends the session instead.
template <typename Work>
void Served(Viewer& v, RemoteDialogue& d, Work work) {
  // RuntimeError is caught first because it also passes as a ProgramExit, whose handler would lose
  // the file and operation. The throw skips the farewell and prompt of HandleLine, so the reason
  // is the closing text.
  try {
    work();
  } catch (const RuntimeError& e) {
    EndSessionFor(v, d, e, FailureReason(e));
  } catch (const ProgramExit& e) {
    EndSessionFor(v, d, e, e.message.empty() ? "Fehler " + std::to_string(e.status) : e.message);
  }
}

void LogSessionStart(const Viewer& v, RemoteDialogue& d) {
  if (d.sessionLog == nullptr) return;
  const FastFileTables& t = v.fast;
  std::string result = t.loaded ? "OK, " + std::to_string(t.StationCount) + " stations, " +
                                      std::to_string(t.LinkCount) + " links"
                                : LoadErrorReport(t);
  // A station list that could not be opened costs only the reports that need it; the sysop
  // learns of it here, before the first user meets it.
  if (t.loaded && v.stationList.error() != 0)
    result +=
        "; " + v.stationList.path() + " cannot be opened: " + std::strerror(v.stationList.error());
  d.sessionLog->Write(d.logPrefix + "session start: " + result + "\n");
  d.sessionLog->Flush();
}

void StartSession(Viewer& v, RemoteDialogue& d) {
  v.out.Clear();
  Say(v, "\r" + ViewerBanner() + "\r");
  bool loaded = LoadFastFile(v);
  // Logged before the result is tested, so a failed load leaves its line too.
  LogSessionStart(v, d);
  if (!loaded) {
    if (d.endReason) d.endReason(LoadErrorReport(v.fast));
    d.SessionEndFlag = 1;
    return;
  }
  v.out.SendPrompt(std::string(kFirstMainPrompt));
  d.SessionEndFlag = 0;
  d.State = MenuState::MainMenu;
  // The Viewer outlives a session, so the route request of an earlier one is dropped here.
  ForgetRoute(v);
}

void HandleLine(Viewer& v, RemoteDialogue& d, std::string_view line) {
  std::string rest(line.substr(0, kOutputBufferSize));
  if (!rest.empty() && rest.back() == '\r') rest.pop_back();
  d.SessionEndFlag = 0;
  int words = 0;
  // The body runs at least once, since an empty line has a meaning too: it clears the not-via
  // list. "I C CALL" runs as three steps: info menu, question for the call, report. Words beyond
  // kWordsPerLine are dropped.
  do {
    Act(v, d, rest);
    size_t blank = rest.find(' ');
    rest.erase(0, blank == std::string::npos ? rest.size() : blank + 1);
    ++words;
  } while (!rest.empty() && words < kWordsPerLine);

  if (d.SessionEndFlag == 1) return Say(v, kFarewell);
  switch (d.State) {
    case MenuState::MainMenu:
      return v.out.SendPrompt(std::string(kMainPrompt));
    case MenuState::InfoMenu:
      return v.out.SendPrompt(std::string(kInfoPrompt));
    case MenuState::RouteMenu:
      return v.out.SendPrompt(std::string(kRoutePrompt));
    default:
      // An input is still awaited and its question is in the buffer. SendKeep leaves it there,
      // which lets a failed destination repeat its prompt without setting it again.
      v.out.SendKeep();
  }
}

}  // namespace

void StartRemoteSession(Viewer& v, RemoteDialogue& d) {
  Served(v, d, [&] { StartSession(v, d); });
}

void HandleRemoteLine(Viewer& v, RemoteDialogue& d, std::string_view line) {
  Served(v, d, [&] { HandleLine(v, d, line); });
}

}  // namespace hop
