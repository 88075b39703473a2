/*
 * Turns the argument words of hopheard into one HeardOptions or a German error message, and
 * supplies the help text. Parsing has two stages: a loop takes each option with its value and
 * checks it on its own, then a row of checks refuses settings that do not fit the chosen mode. The
 * second stage must wait for the end of the loop, since the mode may stand after the options that
 * depend on it. The first failure ends the parse, so a result carries at most one message.
 * ParseLocalTime depends on the time zone of the process; nothing is kept between calls.
 */
#include "heard/heard_options.h"

#include <charconv>
#include <ctime>

#include "common/agw_call.h"
#include "common/program_start.h"

namespace hop {
namespace {

// Whole-string decimal within low..high, both included. The digit test comes first because
// from_chars would take a minus sign and stop quietly at trailing text. A number too big for int
// sets ec and gives nullopt as well; leading zeros pass, so "015" is 15.
std::optional<int> NumberIn(const std::string& s, int low, int high) {
  int v = 0;
  if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || v < low || v > high) return std::nullopt;
  return v;
}

// Spells a stored mode for messages. ParseHeardOptions calls it after it has ruled out kNone, so
// the empty string does not reach a message.
const char* ModeOption(HeardMode mode) {
  switch (mode) {
    case HeardMode::kAgw:
      return "--agw";
    case HeardMode::kKiss:
      return "--kiss";
    case HeardMode::kKissFile:
      return "--kiss-file";
    case HeardMode::kReport:
      return "--report";
    case HeardMode::kJson:
      return "--json";
    case HeardMode::kUpdate:
      return "--update";
    case HeardMode::kNone:
      break;
  }
  return "";
}

// An option listed here also needs its own branch in ParseHeardOptions: without one its value
// would be consumed and dropped with no error.
bool TakesValue(const std::string& name) {
  for (const char* o : {"--agw", "--kiss", "--kiss-file", "--kiss-port", "--time", "--db", "--call",
                        "--update", "--days", "--quiet-status"})
    if (name == o) return true;
  return false;
}

// A flag listed here needs a branch that ends in continue before the loop fetches a value;
// otherwise it would swallow the next word.
bool IsFlag(const std::string& name) {
  for (const char* o : {"--report", "--json", "--decode-only", "-v", "--verbose", "--help", "-h"})
    if (name == o) return true;
  return false;
}

}  // namespace

// The modes that hear. ParseHeardOptions uses this to refuse the report settings --days and
// --quiet-status with them.
bool IsIntakeMode(HeardMode mode) {
  return mode == HeardMode::kAgw || mode == HeardMode::kKiss || mode == HeardMode::kKissFile;
}

std::optional<int64_t> ParseLocalTime(const std::string& text) {
  // Exactly YYYY-MM-DD HH:MM.
  if (text.size() != 16) return std::nullopt;
  // Checks the shape position by position: '-' at 4 and 7, a blank at 10, ':' at 13, digits
  // elsewhere. After this the atoi calls below see nothing but digits, so they need no error
  // handling.
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    bool digit = c >= '0' && c <= '9';
    if (i == 4 || i == 7 ? c != '-' : i == 10 ? c != ' ' : i == 13 ? c != ':' : !digit)
      return std::nullopt;
  }
  auto field = [&](size_t at, size_t n) { return std::atoi(text.substr(at, n).c_str()); };
  std::tm t{};
  t.tm_year = field(0, 4) - 1900;
  t.tm_mon = field(5, 2) - 1;
  t.tm_mday = field(8, 2);
  t.tm_hour = field(11, 2);
  t.tm_min = field(14, 2);
  // -1 lets mktime work out whether summer time applies on that date; a fixed 0 or 1 would shift
  // times in the other half of the year.
  t.tm_isdst = -1;
  // mktime rewrites t in place, so the request is kept for comparison. "2026-04-31 10:00" asks for
  // tm_mon 3, tm_mday 31 and comes back as tm_mon 4, tm_mday 1, hence nullopt. Hour 24 or month 13
  // is caught the same way.
  std::tm asked = t;
  std::time_t when = std::mktime(&t);
  // mktime moves a day or time that does not exist (31 April, a clock change's gap) elsewhere.
  if (when == static_cast<std::time_t>(-1) || t.tm_year != asked.tm_year ||
      t.tm_mon != asked.tm_mon || t.tm_mday != asked.tm_mday || t.tm_hour != asked.tm_hour ||
      t.tm_min != asked.tm_min || asked.tm_year < 70)
    return std::nullopt;
  return static_cast<int64_t>(when);
}

// raw and text are read with the same index, so text must have an entry for each one in raw. On
// failure the options keep whatever was parsed up to then; look at error before using them.
ParsedHeardOptions ParseHeardOptions(const std::vector<std::string>& raw,
                                     const std::vector<std::string>& text) {
  ParsedHeardOptions result;
  HeardOptions& o = result.options;
  std::vector<std::string> given;
  auto fail = [&](const std::string& message) {
    result.error = message;
    return result;
  };
  // days and kissPort have defaults, so their values cannot tell whether the option was given:
  // "--agw HOST:PORT --days 30" must be refused although 30 is the default.
  bool daysGiven = false, quietGiven = false, kissPortGiven = false;
  for (size_t i = 0; i < raw.size(); ++i) {
    std::string name = raw[i], value;
    std::string shown = text[i];
    bool inlineValue = false;
    // Splits at the first '=', so "--db=a=b" gives the name --db and the value "a=b". The
    // displayed name is cut at its own '=', since the position can differ between the two
    // encodings. Words with a single dash are not split.
    size_t eq = name.find('=');
    if (name.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      shown = shown.substr(0, shown.find('='));
      inlineValue = true;
    }
    // A flag with an attached value, such as "--report=x", fails here as an unknown option. The
    // leading dash merely selects the wording of the message.
    if (!TakesValue(name) && !(IsFlag(name) && !inlineValue)) {
      if (name.rfind("-", 0) == 0) return fail("unbekannte Option " + shown);
      return fail("unerwartetes Wort " + shown);
    }
    // Both spellings share one key, so "-v --verbose" counts as given twice, just as "--days 5
    // --days=7" does.
    std::string key = name == "--verbose" ? "-v" : name == "-h" ? "--help" : name;
    for (const std::string& g : given)
      if (g == key) return fail(shown + " ist doppelt angegeben.");
    given.push_back(key);
    if (key == "--help") {
      o.help = true;
      continue;
    }
    if (key == "-v") {
      o.verbose = true;
      continue;
    }
    if (key == "--decode-only") {
      o.decodeOnly = true;
      continue;
    }
    // kNone here means that the option is a setting and chooses no mode.
    HeardMode mode = key == "--agw"         ? HeardMode::kAgw
                     : key == "--kiss"      ? HeardMode::kKiss
                     : key == "--kiss-file" ? HeardMode::kKissFile
                     : key == "--report"    ? HeardMode::kReport
                     : key == "--json"      ? HeardMode::kJson
                     : key == "--update"    ? HeardMode::kUpdate
                                            : HeardMode::kNone;
    // A repeat of the same mode was already stopped as a duplicate, so this catches two different
    // ones. The literal is broken after \xE1 because the following "e" would be read as a further
    // hex digit.
    if (mode != HeardMode::kNone && o.mode != HeardMode::kNone)
      return fail(std::string(ModeOption(o.mode)) + " und " + shown +
                  " schlie\xE1"
                  "en einander aus: nur eine Betriebsart.");
    if (mode == HeardMode::kReport || mode == HeardMode::kJson) {
      o.mode = mode;
      continue;
    }
    // The next word is taken whatever it looks like: "--db --report" names a file "--report".
    // Advancing i keeps the loop from reading that word as an option. "--db=" counts as having a
    // value, an empty one, and does not reach for the next word.
    if (!inlineValue) {
      if (i + 1 >= raw.size()) return fail(shown + " braucht einen Wert.");
      value = raw[++i];
    }
    if (mode != HeardMode::kNone) o.mode = mode;
    if (key == "--agw" || key == "--kiss") {
      if (!SplitTncAddress(value, o.host, o.port))
        return fail(shown + " braucht HOST:PORT (Port 1 bis 65535), nicht " + value + ".");
    } else if (key == "--kiss-file" || key == "--update" || key == "--db") {
      // Catches both "--db=" and an empty argument.
      if (value.empty()) return fail(shown + " braucht einen Dateinamen.");
      if (key == "--kiss-file") o.kissFile = value;
      if (key == "--update") o.updatePath = value;
      if (key == "--db") o.db = value;
    } else if (key == "--kiss-port") {
      // The limits are also written out in the message here, in the one for --days and in the help
      // text; change them together with the constants.
      auto n = NumberIn(value, 0, kHeardMaxKissPort);
      if (!n) return fail("--kiss-port braucht eine Zahl von 0 bis 15, nicht " + value + ".");
      o.kissPort = *n;
      kissPortGiven = true;
    } else if (key == "--time") {
      o.time = ParseLocalTime(value);
      if (!o.time)
        return fail(
            "--time braucht Datum und Uhrzeit als \"JJJJ-MM-TT HH:MM\" (Ortszeit, ab "
            "1970), nicht \"" +
            value + "\".");
    } else if (key == "--call") {
      std::optional<std::string> call = CheckAgwCall(value);
      if (!call)
        return fail(
            "--call braucht ein Rufzeichen (1 bis 6 Buchstaben und Ziffern, dazu -SSID "
            "bis 15), nicht " +
            value + ".");
      // Stores what CheckAgwCall returned, not the word as typed.
      o.call = *call;
    } else if (key == "--days") {
      auto n = NumberIn(value, 1, kHeardMaxDays);
      if (!n) return fail("--days braucht eine Zahl von 1 bis 3650, nicht " + value + ".");
      o.days = *n;
      daysGiven = true;
    } else if (key == "--quiet-status") {
      // A value that is not exactly one character becomes '\0', which the test below refuses.
      // Lower case is raised first, so "d" is stored as 'D'.
      char c = value.size() == 1 ? value[0] : '\0';
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (std::string("OPTDWI").find(c) == std::string::npos || c == '\0')
        return fail(
            "--quiet-status braucht einen Status-Buchstaben der Linkliste: O, P, T, D, "
            "W oder I, nicht " +
            value + ".");
      o.quietStatus = c;
      quietGiven = true;
    }
  }
  // Help needs no mode and skips the combination checks, but an error met in the loop still wins:
  // "--help --foo" reports the unknown option.
  if (o.help) return result;
  if (o.mode == HeardMode::kNone)
    return fail(
        "keine Betriebsart angegeben: --agw, --kiss oder --kiss-file (h\x94ren) oder --report, "
        "--json oder --update (berichten).");
  const char* mode = ModeOption(o.mode);
  bool intake = IsIntakeMode(o.mode);
  // From here on each check compares a setting with the final mode. An empty call stands for
  // --call not given.
  if (!o.call.empty() && o.mode != HeardMode::kAgw)
    return fail(std::string("--call gilt nur mit --agw, nicht mit ") + mode + ".");
  if (kissPortGiven && o.mode != HeardMode::kKiss && o.mode != HeardMode::kKissFile)
    return fail(std::string("--kiss-port gilt nur mit --kiss und --kiss-file, nicht mit ") + mode +
                ".");
  // time and db are optionals, so being set already shows that they were given and no extra flag
  // is needed.
  if (o.time && o.mode != HeardMode::kKissFile)
    return fail(std::string("--time gilt nur mit --kiss-file, nicht mit ") + mode + ".");
  if (o.decodeOnly && o.mode != HeardMode::kKissFile)
    return fail(std::string("--decode-only gilt nur mit --kiss-file, nicht mit ") + mode + ".");
  if (o.decodeOnly && o.db)
    return fail("--decode-only schreibt keine Datenbank: --db passt nicht dazu.");
  // When both were given, the message names --days.
  if (intake && (daysGiven || quietGiven))
    return fail(std::string(daysGiven ? "--days" : "--quiet-status") +
                " gilt nur mit --report, --json und --update, nicht mit " + mode + ".");
  return result;
}

// The literal is UTF-8 and is converted as a whole before it is returned. Keep its option list in
// step with TakesValue, IsFlag and the mode checks in ParseHeardOptions.
std::string HeardHelpText() {
  return HelpTextFromUtf8(
      R"(hopheard - hört, was die Knoten aussenden, und vergleicht es mit den Listen

Aufruf:
  hopheard --agw HOST:PORT [--call CALL] [--db DATEI] [-v]
  hopheard --kiss HOST:PORT [--kiss-port N] [--db DATEI] [-v]
  hopheard --kiss-file DATEI [--kiss-port N] [--time "JJJJ-MM-TT HH:MM"]
           [--db DATEI | --decode-only] [-v]
  hopheard --report | --json | --update DATEI  [--days N] [--quiet-status X]
           [--db DATEI]

Hören: die Rahmen einer Quelle in die Datenbank schreiben
  --agw HOST:PORT    live vom AGW-Port eines Software-TNC (direwolf): jeder
                     gehörte Rahmen roh (Überwachung k/K); eine verlorene
                     Verbindung wird nach 1, 2, 4 ... bis 60 s neu aufgebaut
  --call CALL        das Rufzeichen, das hopheard beim TNC anmeldet, wenn der
                     TNC eines verlangt (nur mit --agw)
  --kiss HOST:PORT   live über KISS auf TCP (direwolf: KISSPORT), ebenso
  --kiss-file DATEI  eine Aufzeichnung von KISS-Rahmen bis zu ihrem Ende
                     (- für die Standardeingabe); ein zweiter Lauf über
                     dieselbe Aufzeichnung liest nur, was seitdem dazukam
  --kiss-port N      nur die Daten-Rahmen dieses KISS-Ports (0 bis 15,
                     Vorgabe 0); andere Ports und Befehle werden übergangen
  --time "JJJJ-MM-TT HH:MM"
                     Ortszeit, zu der die Rahmen der Aufzeichnung gehört
                     wurden (Vorgabe: die Änderungszeit der Datei)
  --decode-only      liest und zählt die Aufzeichnung nur, ohne Datenbank

Berichten: die Datenbank mit Hopwatch.STN und Hopwatch.LNK vergleichen
  --report           bestätigte, verstummte und neue Links, neue Stationen
  --json             dasselbe als JSON (UTF-8)
  --update DATEI     schreibt den Vorschlag als Update-Datei für hopbuild
  --days N           in den letzten N Tagen gehört gilt als bestätigt
                     (1 bis 3650, Vorgabe 30)
  --quiet-status X   verstummte Links als ML:-Zeilen mit diesem Status der
                     Linkliste (O, P, T, D, W oder I) statt als Kommentar

  --db DATEI         die Datenbank (Vorgabe: hopheard.db im Datenverzeichnis)
  -v                 mehr im Protokoll: jeder NODES-Rundspruch
  --help             zeigt diese Hilfe
  --version          zeigt die Version

Was genommen wird: von jedem AX.25-Rahmen mit gültigem Adressfeld der
Absender (zuletzt gehört, Zahl der Rahmen). Von einem NODES-Rundspruch
(UI-Rahmen an NODES, PID CF, erstes Byte FF) der Alias des Absenders und
jeder Eintrag: Ziel mit Alias, bester Nachbar, Qualität; ist der Nachbar das
Ziel selbst, hört der Absender das Ziel direkt: der Link ist gehört.

Was übergangen wird: ein Rahmen mit kaputtem Adressfeld (gezählt); eine
NODES-Abfrage (erstes Byte FE, gezählt); in einem NODES-Rundspruch ab dem
ersten Fehler der Rest (als beschädigt gezählt): ein Rufzeichen mit anderen
Zeichen als A-Z und 0-9 oder mit Leerzeichen darin, eine SSID über 15, ein
abgeschnittener Eintrag, zu wenig Bytes für den Alias. Ein Alias verliert
Leerzeichen am Ende; mit nicht druckbaren Zeichen wird er nicht genommen.

Die Daten liegen im ersten dieser Verzeichnisse, das Hopwatch.STN enthält:
$DIGIDATA, $SPDIR, das Verzeichnis des Programms, das aktuelle Verzeichnis.
Zum Hören wird es nur für die Vorgabe von --db gesucht.

Umgebung:
  DIGIDATA, SPDIR    das Datenverzeichnis, wie bei hopbuild
  LC_ALL, LC_CTYPE, LANG
                     der Zeichensatz der Konsole

Exit-Status: 0 fertig (live: mit SIGTERM oder SIGINT beendet, alles
Gehörte gespeichert); 1 Hopwatch.STN, 2 Hopwatch.LNK nicht gefunden;
3 Aufruf fehlerhaft; 4 Datenbank nicht zu öffnen oder zu schreiben (auch:
Platte voll, nur lesbar, ein anderer hopheard schreibt schon hinein); bei
einem Fehler beim Lesen der Aufzeichnung die Fehlernummer des Systems.
)");
}

}  // namespace hop
