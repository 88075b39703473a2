/*
 * Gives the German answer to hopbuild --help as one string: calls, character set, data
 * directories, environment, exit statuses and locking. The text stands in the source as UTF-8 and
 * HelpTextFromUtf8 turns it into the console's form, so umlauts are typed plainly here instead of
 * as code page escapes. Nothing is computed from the program's state, so every figure in the text
 * has to be kept in step by hand with the code it describes.
 */
#include "builder/builder_help.h"

#include "common/program_start.h"

namespace hop {

// Some figures are repeated from elsewhere: the 2500 entries and 7000 links are the limits
// WarnAboutViewerCapacity compares with, and the 60 seconds are the default lockWait of 60000 ms.
// The slot status is the slot number's low 8 bits: a link table full at slot 853 ends with 853 - 3
// * 256 = 85, while slot 256 would give 0 and is reported as 255.
std::string BuilderHelpText() {
  // In a raw literal each line break and each leading blank is output as it stands, so the columns
  // are aligned by blanks here and the text begins right after the opening parenthesis to avoid an
  // empty first line. A closing parenthesis directly followed by a double quote would end the
  // literal early; quotes inside parentheses are fine as long as the quote comes first.
  return HelpTextFromUtf8(R"(hopbuild - übersetzt Stations- und Linkliste für HOPWATCH

Aufruf:
  hopbuild              übersetzt Hopwatch.STN und Hopwatch.LNK in Hopwatch.FST
  hopbuild UPDATEDATEI  wendet die Update-Datei auf Hopwatch.STN und Hopwatch.LNK
                        an und schreibt beide neu (kein Hopwatch.FST: danach
                        hopbuild ohne Argument aufrufen); der Name der Datei gilt
                        im aktuellen Verzeichnis
  hopbuild --check      prüft Hopwatch.STN und Hopwatch.LNK Zeile für Zeile, so
                        wie hopbuild sie liest, und schreibt nichts: je Befund
                        eine Zeile DATEI:ZEILE: TEXT, dann eine Zusammenfassung
  hopbuild --check UPDATEDATEI
                        der Update-Lauf zur Probe: je Zeile der Update-Datei,
                        was sie bewirken würde (oder warum nichts), dann die
                        Befunde der Listen, wie der Lauf sie schreiben würde;
                        nichts wird geschrieben (eine Update-Datei namens
                        --check: ./--check)
  hopbuild A B ...      zwei oder mehr Argumente: die Kurzanleitung
  hopbuild --help       diese Hilfe
  hopbuild --version    die Version

Eine Zeile in gültigem UTF-8 mit Umlauten oder anderen Zeichen über ASCII
(aus einem UTF-8-Editor) wird als UTF-8 gelesen und in Codepage 437 umgesetzt;
ein Zeichen, das Codepage 437 nicht kennt, wird "?". Jede andere Zeile gilt als
Codepage 437 wie immer. Eine Update-Datei, die Hopwatch.STN, Hopwatch.LNK oder
Hopwatch.FST ist (dieselbe Datei oder derselbe Name in anderer Schreibung), wird
abgewiesen.

Die Daten liegen im ersten dieser Verzeichnisse, das Hopwatch.STN enthält:
$DIGIDATA, $SPDIR, das Verzeichnis des Programms, das aktuelle Verzeichnis.

Umgebung:
  DIGIDATA   das Datenverzeichnis (leer oder "/": das aktuelle Verzeichnis)
  SPDIR      ein zweites Verzeichnis für die Datendateien, ebenso
  LC_ALL, LC_CTYPE, LANG
             der Zeichensatz der Konsole: UTF-8 (auch für C und POSIX), bei
             *.CP437 die Bytes der Codepage 437, sonst über iconv

Exit-Status:
  0          fertig; auch nach der Kurzanleitung und nach "Viel zu wenig
             Speicher !"; bei --check: kein Fehler (Hinweise zählen nicht)
  1          Hopwatch.STN nicht gefunden; bei --check: ein Fehler oder mehr
             (auch eine Zeile der Update-Datei ohne Wirkung)
  2          Hopwatch.LNK nicht im aktuellen Verzeichnis gefunden
  Slot       die Nummer des Slots (untere 8 Bit; 255, wenn sie 0 sind): eine
             Zeile mit nur einem Komma in Hopwatch.STN, Linktabelle voll, im
             Update-Lauf auch Stationstabelle voll
  Fehler     die Fehlernummer des Systems (errno): eine Datei oder die
             Standardausgabe nicht zu öffnen, zu lesen oder zu schreiben
             ("Runtime error"), die Update-Datei nicht zu öffnen, eine Liste
             nicht geschrieben ("Schreibfehler")
  11         ein anderer hopbuild-Lauf hielt das Datenverzeichnis länger als
             60 Sekunden belegt
  22         eine Update-Datei, die eine Datendatei ist; --check mit mehr als
             einer Update-Datei

Im Datenverzeichnis arbeitet immer nur ein hopbuild-Lauf (flock auf das
Verzeichnis); ein zweiter wartet. Ein Update-Lauf ersetzt beide Listen
zusammen; was ein abgebrochener Lauf hinterließ, vollendet oder entfernt der
nächste. Auch --check liest unter dieser Sperre, schreibt aber nichts: die
Listen, die ein abgebrochener Update-Lauf noch einsetzen wollte, prüft es so,
wie der nächste Lauf sie einsetzt.

Nach einem Lauf ohne Argument, dessen Datentabelle mehr Einträge oder Links
hat, als hopwatch lädt (2500 Einträge, 7000 Links), sagt eine Zeile nach der
Statistik das; der Status bleibt 0.
)");
}

}  // namespace hop
