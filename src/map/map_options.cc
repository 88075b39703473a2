#include "map/map_options.h"

#include <sys/stat.h>

#include <filesystem>

namespace hop {

namespace {

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Two names of one output file: the same path once "." and ".." are resolved ("k" and "./k"),
// or, when both exist already, one file behind two names (a link, a symbolic link).
bool SameOutputFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  std::error_code ea, eb;
  std::filesystem::path pa = std::filesystem::absolute(a, ea).lexically_normal();
  std::filesystem::path pb = std::filesystem::absolute(b, eb).lexically_normal();
  return (!ea && !eb && pa == pb) || SameFile(a, b);
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

ParsedMapOptions ParseMapOptions(const MapArgs& args) {
  ParsedMapOptions result;
  MapOptions& o = result.options;
  const std::vector<std::string>& raw = args.raw;
  size_t i = 0;
  auto fail = [&](const std::string& message) {
    result.error = message;
    return result;
  };
  while (i < raw.size()) {
    const std::string& word = raw[i];
    const std::string& shown = args.text[i];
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
      i += 3;
      while (i < raw.size() && !StartsWith(raw[i], "--")) o.routeItems.push_back(args.text[i++]);
      continue;
    }
    std::optional<std::string>* target = nullptr;
    std::string name = word, value;
    bool inlineValue = false;
    size_t eq = word.find('=');
    if (StartsWith(word, "--") && eq != std::string::npos) {
      name = word.substr(0, eq);
      value = word.substr(eq + 1);
      inlineValue = true;
    }
    if (name == "--geojson") target = &o.geojson;
    if (name == "--svg") target = &o.svg;
    if (name == "--html") target = &o.html;
    if (target == nullptr) {
      if (StartsWith(word, "-")) return fail("unbekannte Option " + shown);
      return fail("unerwartetes Wort " + shown);
    }
    std::string optionShown = args.text[i].substr(0, name.size());
    if (*target) return fail(optionShown + " ist doppelt angegeben.");
    if (!inlineValue) {
      if (i + 1 >= raw.size() || StartsWith(raw[i + 1], "--"))
        return fail(optionShown + " braucht einen Dateinamen.");
      value = raw[++i];
    }
    if (value.empty()) return fail(optionShown + " braucht einen Dateinamen.");
    *target = value;
    ++i;
  }
  const std::optional<std::string>* outputs[] = {&o.html, &o.svg, &o.geojson};
  for (int a = 0; a < 3; ++a)
    for (int b = a + 1; b < 3; ++b)
      if (*outputs[a] && *outputs[b] && SameOutputFile(**outputs[a], **outputs[b]))
        return fail("zwei Ausgaben in dieselbe Datei " + **outputs[a]);
  if (!o.geojson && !o.svg && !o.html) o.html = kDefaultPageName;
  return result;
}

std::string MapHelpText() {
  return "hopmap - Karte des Packet-Radio-Netzes\n"
         "\n"
         "Aufruf: hopmap [--geojson DATEI] [--svg DATEI] [--html DATEI]\n"
         "              [--route START ZIEL [ITEM...]]\n"
         "\n"
         "Liest die Daten wie HOPWATCH (DIGIDATA, SPDIR, Programmverzeichnis, aktuelles\n"
         "Verzeichnis) und schreibt die Karte des Netzes. Ohne Ausgabe-Option entsteht\n"
         "die Web-Seite hopwatch-karte.html im aktuellen Verzeichnis.\n"
         "\n"
         "  --html DATEI     Web-Seite: Karte zum Verschieben und Zoomen, Suche nach\n"
         "                   einem Call, Bericht jeder Station\n"
         "  --svg DATEI      die Karte als SVG-Bild\n"
         "  --geojson DATEI  Stationen und Verbindungen als GeoJSON (UTF-8)\n"
         "  --route START ZIEL [ITEM...]\n"
         "                   zeichnet die Route von START nach ZIEL ein, mit dem\n"
         "                   Routen-Bericht als Bildunterschrift. Jedes ITEM ist eine\n"
         "                   Station (CALL) oder ein Link (CALL1/CALL2), die die Route\n"
         "                   meiden soll; dazu kommen die Eintr\x84ge von hopwatch.n_v.\n"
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
         "digt;\n"
         "bei einem Fehler beim Lesen oder Schreiben die Fehlernummer des Systems.\n";
}

}  // namespace hop
