/*
 * Supplies the German usage text of hopwatch as one string; main hands the function to RunProgram
 * along with the program's name. The text is written out whole, from the call forms to the exit
 * statuses, and nothing in it is computed from the code it describes. A change to an option, a
 * limit, a file name or a status therefore has to be repeated here by hand.
 */
#include "viewer/core/viewer_help.h"

#include "common/program_start.h"

namespace hop {

// Takes no input and keeps no state, so it can be called before options or data have been read.
// Statuses 3 and 5 of the text go with kNotRegisteredStatus and kBadOptionsStatus, which main
// compares and returns.
std::string ViewerHelpText() {
  // In a raw literal the line breaks and leading blanks are part of the text, so indenting it to
  // match the code would shift the columns on the screen. It starts right behind the parenthesis
  // to avoid an empty first line. The umlauts stand here as UTF-8, two bytes each, while the
  // remote dialogue writes its own as single bytes of code page 437 (\x81 for ü).
  return HelpTextFromUtf8(R"(hopwatch - Auskunft über das Packet-Radio-Netz

Aufruf:
  hopwatch              meldet sich beim Host-Programm (hophost) an und bleibt
                        resident; antwortet keines, die Kurzanleitung
  hopwatch --resident   ebenso, doch ohne Host-Programm Exit-Status 3 und eine
                        Meldung auf der Standardfehlerausgabe (für Dienste)
  hopwatch [--resident] --log DATEI
                        ebenso; das residente Programm schreibt sein Log
                        (englisch) in DATEI. Die Optionen stehen vor allem
                        anderen und nur unter sich: so wird keine als Call oder
                        Route gelesen
  hopwatch CALL         alles über eine Station: Status, Typ, SysOps, Locator,
                        QTH, Benutzer-Frequenzen, Links
  hopwatch PRÄFIX       die Calls, die so beginnen (bis 5 Zeichen)
  hopwatch QRG          die Stationen mit Benutzer-Zugang auf der Frequenz in MHz
                        (438.2: 438.200 bis 438.299)
  hopwatch LOCATOR      die Mitte des Locators in Grad und Minuten; mit OWNQTH
                        auch Entfernung und Richtung
  hopwatch /STAT        Stationen und Links gegen die Kapazität, freier Speicher
  hopwatch /?           die Kurzanleitung
  hopwatch START ZIEL [NICHT-VIA ...] [C]
                        die beste Route von START nach ZIEL; jedes NICHT-VIA ist
                        eine Station (CALL) oder ein Link (CALL1/CALL2), den die
                        Route meidet, dazu die Einträge von hopwatch.n_v; ist
                        ZIEL kein Call, aber der Anfang von Calls (4 bis 8
                        Zeichen), die Routen zu den ersten zehn davon; ein
                        letztes C schreibt das Connect-Script ZIEL.C ins
                        aktuelle Verzeichnis
  hopwatch --help       diese Hilfe
  hopwatch --version    die Version

Die Daten (Hopwatch.FST, Hopwatch.STN, Hopwatch.LNK, hopwatch.n_v) liegen im
ersten dieser Verzeichnisse, das Hopwatch.STN enthält: $DIGIDATA, $SPDIR, das
Verzeichnis des Programms, das aktuelle Verzeichnis. Hopwatch.FST baut hopbuild.

Umgebung:
  DIGIDATA   das Datenverzeichnis (leer oder "/": das aktuelle Verzeichnis)
  SPDIR      ein zweites Verzeichnis für die Datendateien, ebenso
  OWNQTH     der eigene Locator, für Entfernung und Richtung
  HOPHOST    der Socket des Host-Programms; sonst $XDG_RUNTIME_DIR/hophost.sock,
             sonst /tmp/hophost-<uid>/hophost.sock
  JOURNAL_STREAM
             von systemd gesetzt: ist die Standardfehlerausgabe das Journal,
             schreibt das residente Programm sein Log dorthin
  LC_ALL, LC_CTYPE, LANG
             der Zeichensatz der Konsole: UTF-8 (auch für C und POSIX), bei
             *.CP437 die Bytes der Codepage 437, sonst über iconv

Exit-Status:
  0          jede Antwort, auch "Keine Information gefunden"; resident
             angemeldet
  1          Hopwatch.STN nicht gefunden
  2          Hopwatch.LNK nicht im aktuellen Verzeichnis gefunden
  3          --resident: kein Host-Programm hat die Anmeldung angenommen
  4          Hopwatch.FST fehlt, ist veraltet, zu groß oder beschädigt (den
             genauen Grund nennt eine Zeile auf der Standardfehlerausgabe)
  5          die Optionen sind nicht zu verstehen
  Fehler     die Fehlernummer des Systems (errno) nach "Runtime error"
)");
}

}  // namespace hop
