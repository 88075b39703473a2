#include "builder/builder_help.h"

#include "common/program_start.h"

namespace hop {

std::string BuilderHelpText() {
  return HelpTextFromUtf8(R"(hopbuild - übersetzt Stations- und Linkliste für HOPWATCH

Aufruf:
  hopbuild              übersetzt Hopwatch.STN und Hopwatch.LNK in Hopwatch.FST
  hopbuild UPDATEDATEI  wendet die Update-Datei auf Hopwatch.STN und Hopwatch.LNK
                        an und schreibt beide neu (kein Hopwatch.FST: danach
                        hopbuild ohne Argument aufrufen); der Name der Datei gilt
                        im aktuellen Verzeichnis
  hopbuild A B ...      zwei oder mehr Argumente: die Kurzanleitung
  hopbuild --help       diese Hilfe
  hopbuild --version    die Version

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
             Speicher !"
  1          Hopwatch.STN nicht gefunden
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

Im Datenverzeichnis arbeitet immer nur ein hopbuild-Lauf (flock auf das
Verzeichnis); ein zweiter wartet. Ein Update-Lauf ersetzt beide Listen
zusammen; was ein abgebrochener Lauf hinterließ, vollendet oder entfernt der
nächste.
)");
}

}  // namespace hop
