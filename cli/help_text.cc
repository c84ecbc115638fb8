#include "command_line.h"

#include <string>

namespace tessellog::cli {

std::string HelpText() {
  return R"(Aufruf: tessellog-convert [OPTIONEN] LOGDATEI...
Wandelt Logdateien des Transportloggers nacheinander in Tabellen um, mit
einem Tabulator nach jedem Wert, genau wie das Fenster von Tessellog.
Ohne Optionen gelten die Vorgaben des Fensters für eine frisch gewählte
Logdatei: alle Spalten, 5-Byte-Sätze mit 16-Bit-Temperatur, Start jetzt.

Dateien:
  LOGDATEI "-"                 liest den Log von der Standardeingabe (mit -o)
  -o, --output DATEI           Name der Tabelle, nur mit einer LOGDATEI;
                               "-" schreibt sie auf die Standardausgabe
                               (Vorgabe: Name der LOGDATEI mit der Endung .txt);
                               DATEI auf .xlsx schreibt eine Excel-Arbeitsmappe:
                               Datum und Uhrzeit als Datumszellen mit dem Jahr
                               von --iso-dates, sonst dem Jahr des Starts
                               (dieses Jahr), zum Jahreswechsel weitergezählt;
                               Zahlen mit dem Dezimaltrennzeichen der
                               Tabellenkalkulation (--decimal-separator gilt
                               dort nur für die Übersicht)
      --output-dir ORDNER      jede Tabelle in den Ordner ORDNER schreiben
  -n, --no-clobber             Logdateien überspringen, deren Tabelle es schon gibt

Einstellungen (Vorgaben in Klammern):
      --saved                  alle Einstellungen, wie das Fenster sie zuletzt
                               gespeichert hat; die übrigen Optionen ändern
                               davon einzelne Werte
      --columns LISTE          Spalten, durch Kommas getrennt: date (Datum),
                               time (Uhrzeit), seconds (Sekunden), pos (Lage),
                               temp (Temperatur), shocks (Erschütterungen),
                               lum (Helligkeit), trans (Transport-Info);
                               oder none (keine)
      --16bit-temp             5-Byte-Sätze mit 16-Bit-Temperatur (Vorgabe)
      --8bit-temp              4-Byte-Sätze mit 8-Bit-Temperatur
      --correct-lum            Helligkeitswerte korrigieren (Vorgabe)
      --no-correct-lum         Helligkeit nur mit dem Faktor malnehmen
      --reduce N               jeden N-ten Satz verwenden, 1 bis 9999 (1)
      --max-shocks N           Erschütterungen über N als N schreiben (1023)
      --transport-delay N      Mindestdauer eines Transports in Sekunden (60)
      --transport-threshold N  Erschütterung, ab der transportiert wird (1)
      --transport-max N        Wert der Spalte Trans während eines Transports (255)
      --stretch-lum N          Helligkeitsfaktor (1)
      --stretch-temp N         Temperaturfaktor (1)
      --start "TT.MM HH:MM:SS" Datum und Uhrzeit des ersten Satzes (jetzt,
                               mit --saved die gespeicherten)
      --decimal-separator Z    Dezimaltrennzeichen der Temperaturen (","): ein
                               sichtbares Zeichen, keine Ziffer
      --iso-dates JAHR         Datum und Uhrzeit als 2026-03-05 06:00:00 (ISO 8601)
                               mit JAHR für den ersten Satz, 1900 bis 9999: so
                               erkennt eine Tabellenkalkulation sie als Datum
                               und Uhrzeit; Sekunden nur mit der Uhrzeit

Übersicht und Grafik:
      --summary                je Logdatei eine Übersicht ausgeben: Sätze,
                               Zeitraum, Temperatur, Erschütterungen, Transport,
                               Helligkeit (auf die Standardausgabe, bei -o - auf
                               die Standardfehlerausgabe)
      --plot DATEI             die Fahrt als Grafik zeichnen, DATEI auf .png
                               oder .svg, nur mit einer LOGDATEI; gezeigt werden
                               die gewählten Spalten temp, shocks, lum und trans
      --plot-size BxH          Größe der Grafik in Pixeln (1200x600)
      --no-table               keine Tabelle schreiben, nur --summary und --plot

Sonstiges:
  -q, --quiet                  keine Fortschrittsanzeige
  -h, --help                   diese Hilfe zeigen
      --version                die Version zeigen

Jedes N ist eine ganze Zahl von 0 bis 65535, wo nichts anderes steht.
Exit-Status: 0 alles umgewandelt, 1 eine Umwandlung ist fehlgeschlagen
(oder die Standardausgabe nahm nicht alles an), 2 ungültiger Aufruf (dann
wird nichts umgewandelt).
)";
}

}  // namespace tessellog::cli
