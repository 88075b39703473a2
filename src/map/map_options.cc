/*
 * Turns hopmap's words into a MapOptions or a single error text, and holds the help text.
 * ParseMapOptions walks the words once from left to right and has sizes, numbers and regions
 * checked before it stores them. Each word exists twice under one index: the raw form is matched
 * and kept for file names, the code page 437 form goes into calls and messages. Rules that span
 * several options are checked after the walk.
 */
#include "map/map_options.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "common/cp437.h"

namespace hop {

namespace {

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Two names of one output file: the same path once "." and ".." are resolved ("k" and "./k"),
// or, when both exist already, one file behind two names (a link, a symbolic link).
bool SameOutputFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  std::error_code ea, eb;
  // This compares text, so it also works for files that do not exist yet. Both error codes must be
  // clear because absolute gives an empty path on failure, and two empty paths would compare
  // equal.
  std::filesystem::path pa = std::filesystem::absolute(a, ea).lexically_normal();
  std::filesystem::path pb = std::filesystem::absolute(b, eb).lexically_normal();
  return (!ea && !eb && pa == pb) || SameFile(a, b);
}

// A whole number of digits only, within [low, high].
bool ParseBounded(const std::string& text, int low, int high, int& value) {
  // Six digits at most keep atoi far from overflow. Leading zeros count, so "0000700" is refused
  // although its value is 700.
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  value = std::atoi(text.c_str());
  return value >= low && value <= high;
}

// Returns an empty text on success, else the message. "800x600" splits at index 3 into 800 and
// 600; in "800x600x2" the height becomes "600x2" and fails the digits check.
std::string ParseSize(const std::string& text, std::pair<int, int>& size) {
  size_t x = text.find_first_of("xX");
  if (x == std::string::npos ||
      !ParseBounded(text.substr(0, x), kMinMapWidth, kMaxMapSize, size.first) ||
      !ParseBounded(text.substr(x + 1), kMinMapHeight, kMaxMapSize, size.second))
    return "--size braucht BREITExH\x99HE in Bildpunkten, von 700x500 bis 20000x20000.";
  return {};
}

// A decimal number with an optional sign and a point ("47.25", "-8", "+.5" is none).
bool ParseDegrees(const std::string& text, double& value) {
  size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
  size_t digits = 0, point = 0;
  for (size_t k = i; k < text.size(); ++k) {
    // point doubles as the "seen" flag: a digit must come first, so its index is never 0. A second
    // point, or one at the end as in "47.", falls through to the digit test and fails.
    if (text[k] == '.' && point == 0 && digits > 0 && k + 1 < text.size()) {
      point = k;
      continue;
    }
    if (text[k] < '0' || text[k] > '9') return false;
    ++digits;
  }
  if (digits == 0 || digits > 12) return false;
  value = std::strtod(text.c_str(), nullptr);
  return std::isfinite(value);
}

std::string ParseRegion(const std::string& text, MapRegion& region) {
  const char* message =
      "--region braucht LAT1,LON1,LAT2,LON2 in Grad (Breite -90 bis 90, L\x84nge -180 bis 180,\n"
      "zwei verschiedene Ecken, Dezimalpunkt: 47.5,7,50.25,12.5).";
  double v[4];
  size_t begin = 0;
  for (int k = 0; k < 4; ++k) {
    // The first three fields end at a comma and the fourth takes the rest, so a fifth number
    // leaves a comma in the last field, which ParseDegrees refuses.
    size_t end = k < 3 ? text.find(',', begin) : text.size();
    if (end == std::string::npos || !ParseDegrees(text.substr(begin, end - begin), v[k]))
      return message;
    begin = end + 1;
  }
  if (std::fabs(v[0]) > 90 || std::fabs(v[2]) > 90 || std::fabs(v[1]) > 180 ||
      std::fabs(v[3]) > 180 || v[0] == v[2] || v[1] == v[3])
    return message;
  // The corners may come in either order: "50.25,12.5,47.5,7" gives latitudes 47.5 to 50.25 and
  // longitudes 7 to 12.5, the min <= max that Contains relies on.
  region = {std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]), std::max(v[1], v[3])};
  return {};
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
  // stat follows symbolic links, so a link and its target count as one file. Directories can be
  // compared the same way, which IsDataFile uses.
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

ParsedMapOptions ParseMapOptions(const MapArgs& args) {
  ParsedMapOptions result;
  MapOptions& o = result.options;
  const std::vector<std::string>& raw = args.raw;
  size_t i = 0;
  // Returns a copy of result with the error set; options then holds whatever was parsed before and
  // must not be used.
  auto fail = [&](const std::string& message) {
    result.error = message;
    return result;
  };
  while (i < raw.size()) {
    const std::string& word = raw[i];
    const std::string& shown = args.text[i];
    // Parsing goes on after --help, so a wrong word behind it still ends in an error instead of
    // the help.
    if (word == "--help" || word == "-h") {
      o.help = true;
      ++i;
      continue;
    }
    if (word == "--route") {
      if (o.route) return fail("--route ist doppelt angegeben.");
      if (i + 2 >= raw.size() || StartsWith(raw[i + 1], "--") || StartsWith(raw[i + 2], "--"))
        return fail("--route braucht START und ZIEL.");
      o.route = true;
      o.routeStart = args.text[i + 1];
      o.routeDestination = args.text[i + 2];
      // Skips the option and its two calls. The items may be none; in "--route A B C/D --svg k"
      // the one item is C/D and parsing resumes at --svg.
      i += 3;
      while (i < raw.size() && !StartsWith(raw[i], "--")) o.routeItems.push_back(args.text[i++]);
      continue;
    }
    if (word == "--weak-points") {
      if (o.weakPoints) return fail("--weak-points ist doppelt angegeben.");
      o.weakPoints = true;
      ++i;
      continue;
    }
    if (word == "--heard") {
      if (o.heard) return fail("--heard ist doppelt angegeben.");
      o.heard = true;
      ++i;
      continue;
    }
    std::string name = word, value;
    bool inlineValue = false;
    // Splits at the first '=', so "--svg=a=b" names the file "a=b". The options above compare the
    // whole word, so "--heard=x" gets past them and is refused as unknown.
    size_t eq = word.find('=');
    if (StartsWith(word, "--") && eq != std::string::npos) {
      name = word.substr(0, eq);
      value = word.substr(eq + 1);
      inlineValue = true;
    }
    std::optional<std::string>* file = nullptr;
    if (name == "--geojson") file = &o.geojson;
    if (name == "--svg") file = &o.svg;
    if (name == "--html") file = &o.html;
    if (name == "--db") file = &o.db;
    bool setting = name == "--size" || name == "--region" || name == "--prefix" || name == "--days";
    if (file == nullptr && !setting) {
      if (StartsWith(word, "-")) return fail("unbekannte Option " + shown);
      return fail("unerwartetes Wort " + shown);
    }
    std::string optionShown = args.text[i].substr(0, name.size());
    bool given = file != nullptr      ? file->has_value()
                 : name == "--size"   ? o.size.has_value()
                 : name == "--region" ? o.region.has_value()
                 : name == "--days"   ? o.days.has_value()
                                      : o.prefix.has_value();
    if (given) return fail(optionShown + " ist doppelt angegeben.");
    // Stays null for --size, --days and --region, which have their own messages for a bad value;
    // the others use it again when the value is empty.
    const char* needs = file != nullptr      ? " braucht einen Dateinamen."
                        : name == "--prefix" ? " braucht den Anfang eines Calls."
                                             : nullptr;
    if (!inlineValue) {
      // One dash is let through, since a region may begin with a negative latitude. A file name
      // beginning with "--" has to be given as "--svg=--k".
      if (i + 1 >= raw.size() || StartsWith(raw[i + 1], "--")) {
        if (needs == nullptr)
          needs = name == "--size"   ? " braucht BREITExH\x99HE."
                  : name == "--days" ? " braucht eine Zahl von 1 bis 3650."
                                     : " braucht LAT1,LON1,LAT2,LON2.";
        return fail(optionShown + needs);
      }
      // Moves i onto the value, so the increment at the end of the loop steps past it and
      // args.text[i] below is the value too.
      value = raw[++i];
    }
    if (file != nullptr) {
      if (value.empty()) return fail(optionShown + needs);
      *file = value;
    } else if (name == "--size") {
      std::pair<int, int> size;
      std::string error = ParseSize(value, size);
      if (!error.empty()) return fail(error);
      o.size = size;
    } else if (name == "--days") {
      int days = 0;
      if (!ParseBounded(value, 1, 3650, days))
        return fail("--days braucht eine Zahl von 1 bis 3650.");
      o.days = days;
    } else if (name == "--region") {
      MapRegion region;
      std::string error = ParseRegion(value, region);
      if (!error.empty()) return fail(error);
      o.region = region;
    } else {
      // Calls hold no blanks and are compared in upper case, as hopwatch's prefix search does.
      std::string prefix = args.text[i];
      // In "--prefix=qq0" the '=' is at index 8, so the prefix starts at 9 and becomes "QQ0". The
      // offset from the raw word fits here because the name before it is ASCII.
      if (inlineValue) prefix = prefix.substr(eq + 1);
      UpcaseText(prefix);
      if (prefix.empty() || prefix.find(' ') != std::string::npos) return fail(optionShown + needs);
      o.prefix = prefix;
    }
    ++i;
  }
  // Checked after the loop so that --heard may follow --db or --days. With both given, the message
  // names --db.
  if ((o.db || o.days) && !o.heard)
    return fail(std::string(o.db ? "--db" : "--days") + " gilt nur mit --heard.");
  // Two outputs in one file would leave just the one written last, so the three pairs are
  // compared.
  const std::optional<std::string>* outputs[] = {&o.html, &o.svg, &o.geojson};
  for (int a = 0; a < 3; ++a)
    for (int b = a + 1; b < 3; ++b)
      if (*outputs[a] && *outputs[b] && SameOutputFile(**outputs[a], **outputs[b]))
        return fail("zwei Ausgaben in dieselbe Datei " + **outputs[a]);
  // From here on, a command line without an output file implies --weak-points, which Run relies
  // on.
  if (!o.geojson && !o.svg && !o.html && !o.weakPoints) o.html = kDefaultPageName;
  return result;
}

// A \x escape takes all hex digits that follow it, so a literal is split where the next letter is
// one: in the word for size, an unsplit "e" would join \xE1. Keep these splits when changing the
// text.
std::string MapHelpText() {
  return "hopmap - Karte des Packet-Radio-Netzes\n"
         "\n"
         "Aufruf: hopmap [--geojson DATEI] [--svg DATEI] [--html DATEI]\n"
         "              [--size BREITExH\x99HE] [--region LAT1,LON1,LAT2,LON2] [--prefix P]\n"
         "              [--route START ZIEL [ITEM...]] [--weak-points]\n"
         "              [--heard [--db DATEI] [--days N]]\n"
         "\n"
         "Liest die Daten wie HOPWATCH (DIGIDATA, SPDIR, Programmverzeichnis, aktuelles\n"
         "Verzeichnis) und schreibt die Karte des Netzes. Ohne Ausgabe-Option entsteht\n"
         "die Web-Seite hopwatch-karte.html im aktuellen Verzeichnis.\n"
         "\n"
         "  --html DATEI     Web-Seite: Karte zum Verschieben und Zoomen, Suche nach\n"
         "                   einem Call, Bericht jeder Station\n"
         "  --svg DATEI      die Karte als SVG-Bild\n"
         "  --geojson DATEI  Stationen und Verbindungen als GeoJSON (UTF-8)\n"
         "  --size BREITExH\x99HE\n"
         "                   Gr\x94\xE1"
         "e des SVG-Bildes in Bildpunkten, ab 700x500\n"
         "  --region LAT1,LON1,LAT2,LON2\n"
         "                   nur die Stationen in diesem Gebiet (zwei Ecken in Grad,\n"
         "                   S\x81"
         "den und Westen negativ, z. B. 47,5.5,55,15.5) und die\n"
         "                   Verbindungen zwischen ihnen; die Karte zeigt das Gebiet\n"
         "  --prefix P       nur die Stationen, deren Call mit P beginnt, und die\n"
         "                   Verbindungen zwischen ihnen\n"
         "  --route START ZIEL [ITEM...]\n"
         "                   zeichnet die Route von START nach ZIEL ein, mit dem\n"
         "                   Routen-Bericht als Bildunterschrift. Jedes ITEM ist eine\n"
         "                   Station (CALL) oder ein Link (CALL1/CALL2), die die Route\n"
         "                   meiden soll; dazu kommen die Eintr\x84ge von hopwatch.n_v.\n"
         "  --weak-points    nennt die Schwachstellen des Netzes: Teilnetze, kritische\n"
         "                   Stationen und Br\x81"
         "cken; SVG-Karte und Web-Seite zeigen\n"
         "                   sie an. Allein angegeben schreibt es keine Datei.\n"
         "  --heard          zeigt, was HOPHEARD geh\x94rt hat: best\x84tigte und still\n"
         "                   gewordene Links der Liste, neu geh\x94rte Links (gestrichelt)\n"
         "                   und, neben der Karte, neu geh\x94rte Knoten ohne Position\n"
         "  --db DATEI       die Datenbank von HOPHEARD (sonst hopheard.db im\n"
         "                   Datenverzeichnis)\n"
         "  --days N         geh\x94rt hei\xE1t: in den letzten N Tagen (1 bis 3650;\n"
         "                   ohne die Option 30)\n"
         "  --help           zeigt diese Hilfe\n"
         "  --version        zeigt die Version\n"
         "\n"
         "Die Daten werden nur gelesen, nie ver\x84ndert.\n"
         "\n"
         "Umgebung:\n"
         "  DIGIDATA, SPDIR  das Datenverzeichnis, wie bei HOPWATCH\n"
         "  LC_ALL, LC_CTYPE, LANG\n"
         "                   der Zeichensatz der Konsole und der Dateinamen\n"
         "\n"
         "Exit-Status: 0 fertig; 1 Hopwatch.STN, 2 Hopwatch.LNK nicht gefunden;\n"
         "3 Aufruf fehlerhaft; 4 Hopwatch.FST fehlt, ist nicht aktuell oder besch\x84"
         "digt,\n"
         "oder die Datenbank von HOPHEARD fehlt oder ist keine (mit --heard);\n"
         "bei einem Fehler beim Lesen oder Schreiben die Fehlernummer des Systems.\n";
}

}  // namespace hop
