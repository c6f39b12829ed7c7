// The fixed messages of the error codes, shown by the halt screen.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cp437.h"
#include "runtime/errors.h"

namespace runtime {

namespace {
struct MessageEntry {
  uint16_t first, last;  // one code, or a range of codes sharing one text
  std::string_view text;
};

constexpr auto kM0 = cp437("Unzulässige DOS-Funktionsnr.");
constexpr auto kM1 = cp437("Datei nicht gefunden");
constexpr auto kM2 = cp437("Pfad nicht gefunden");
constexpr auto kM3 = cp437("Zu viele Dateien geöffnet");
constexpr auto kM4 = cp437("Dateizugriff verweigert");
constexpr auto kM5 = cp437("Unzulässige Datei-Handle");
constexpr auto kM6 = cp437("Zu wenig Speicher");
constexpr auto kM7 = cp437("Unzulässige Speicher-Blockadresse");
constexpr auto kM8 = cp437("Ungültige MS-DOS Umgebung");
constexpr auto kM9 = cp437("Unzulässiges Aufrufformat");
constexpr auto kM10 = cp437("Unzulässiger Dateizugriff ");
constexpr auto kM11 = cp437("Datenfehler");
constexpr auto kM12 = cp437("Ungültiges Peripheriegerät");
constexpr auto kM13 = cp437("Ungültiges Peripheriegerät");
constexpr auto kM14 = cp437("Unzulässige Laufwerknummer.");
constexpr auto kM15 = cp437("Entfernen des aktiven Verzeichnisses unzulässig");
constexpr auto kM16 = cp437("Umbenennung auf ein anderes Laufwerk unzulässig");
constexpr auto kM17 = cp437("Zu viele Dateien geöffnet");
constexpr auto kM18 = cp437("Diskette schreibgeschützt");
constexpr auto kM19 = cp437("Laufwerk nicht bereit");
constexpr auto kM20 = cp437("Unbekannter Befehl");
constexpr auto kM21 = cp437("Prüfsummenfehler");
constexpr auto kM22 = cp437("Ungültiger Diskparameterblock");
constexpr auto kM23 = cp437("Kopfpositionierungsfehler");
constexpr auto kM24 = cp437("Unbekanntes Sektorformat");
constexpr auto kM25 = cp437("Sektor nicht gefunden.");
constexpr auto kM26 = cp437("Kein Papier im Drucker");
constexpr auto kM27 = cp437("Schreibfehler bei Zugriff auf Peripheriegerät");
constexpr auto kM28 = cp437("Lesefehler bei Zugriff auf Peripheriegerät");
constexpr auto kM29 = cp437("Allgemeiner Fehler");
constexpr auto kM30 = cp437("Fehler beim gemeinsamen Dateizugriff");
constexpr auto kM31 = cp437("Fehler bei Dateisperre");
constexpr auto kM32 = cp437("Unzulässiger Diskettenwechsel");
constexpr auto kM33 = cp437("Zugriff zum Dateikontrollblock unmöglich");
constexpr auto kM34 = cp437("Überlauf des gemeinsamen Dateipuffers");
constexpr auto kM35 = cp437("Netzwerkanfrage nicht unterstützt");
constexpr auto kM36 = cp437("Gerät mit Fernzugriff nicht bereit");
constexpr auto kM37 = cp437("Doppelte Namensgebung auf Netzwerk");
constexpr auto kM38 = cp437("Netzwerkname nicht gefunden");
constexpr auto kM39 = cp437("Netzwerk überlastet");
constexpr auto kM40 = cp437("Gerät nicht mehr auf dem Netzwerk vorhanden");
constexpr auto kM41 = cp437("Net-Bios Befehlsgrenze überschritten");
constexpr auto kM42 = cp437("Gerätefehler im Netzwerkadapter");
constexpr auto kM43 = cp437("Falsche Antwort vom Netzwerk");
constexpr auto kM44 = cp437("Unerwarteter Netzwerkfehler");
constexpr auto kM45 = cp437("Konflikt beim Adapter mit Fernzugriff");
constexpr auto kM46 = cp437("Disketten-/Festplattenlesefehler");
constexpr auto kM47 = cp437("Disketten-/Festplattenschreibfehler");
constexpr auto kM48 = cp437("Datei nicht zugewiesen (assign)");
constexpr auto kM49 = cp437("Datei nicht geöffnet");
constexpr auto kM50 = cp437("Datei zur Eingabe nicht geöffnet");
constexpr auto kM51 = cp437("Datei zur Ausgabe nicht geöffnet");
constexpr auto kM52 = cp437("Unzulässiges Zahlenfomat");
constexpr auto kM53 = cp437("Diskette schreibgeschützt");
constexpr auto kM54 = cp437("Ungültiges Peripheriegerät");
constexpr auto kM55 = cp437("Laufwerk nicht bereit");
constexpr auto kM56 = cp437("Unbekannter Befehl");
constexpr auto kM57 = cp437("Prüfsummenfehler");
constexpr auto kM58 = cp437("Ungültiger Diskparameterblock");
constexpr auto kM59 = cp437("Kopfpositionierungsfehler");
constexpr auto kM60 = cp437("Unbekanntes Sektorformat");
constexpr auto kM61 = cp437("Sektor nicht gefunden.");
constexpr auto kM62 = cp437("Kein Papier im Drucker");
constexpr auto kM63 = cp437("Schreibfehler bei Zugriff auf Peripheriegerät");
constexpr auto kM64 = cp437("Lesefehler bei Zugriff auf Peripheriegerät");
constexpr auto kM65 = cp437("Datei nicht geöffnet oder Hardwarefehler");
constexpr auto kM66 = cp437("Teilung durch Null");
constexpr auto kM67 = cp437("Bereichsprüffehler");
constexpr auto kM68 = cp437("Stacküberlauffehler");
constexpr auto kM69 = cp437("Heapüberlauffehler");
constexpr auto kM70 = cp437("Unzulässige Zeigeroperation");
constexpr auto kM71 = cp437("Fließkommaüberlauf");
constexpr auto kM72 = cp437("Fließkommaunterlauf");
constexpr auto kM73 = cp437("Fließkommafehler");
constexpr auto kM74 = cp437("Overlay-Manager nicht installiert");
constexpr auto kM75 = cp437("Overlay-Lesefehler");
constexpr auto kM76 = cp437("Keine dBASE-Datei");
constexpr auto kM77 = cp437("Unzulässige Feldangabe");
constexpr auto kM78 = cp437("Anfrage außer Reichweite");
constexpr auto kM79 = cp437("Unerwartetes Dateiende");
constexpr auto kM80 = cp437("Datei wird bereits benützt");
constexpr auto kM81 = cp437("Keine Datenbank (bzw.kein Arbeitsbereich) geöffnet.");
constexpr auto kM82 = cp437("Unzulässige Größe des Datenpuffers");
constexpr auto kM83 = cp437("Zu wenig Platz im Arbeitsspeicher");
constexpr auto kM84 = cp437("Unzulässige Zeigervariable");
constexpr auto kM85 = cp437("Datei-Handle nicht duplizierbar");
constexpr auto kM86 = cp437("Unzulässiger Parameter");
constexpr auto kM87 = cp437("Indexdatei nicht geöffnet");
constexpr auto kM88 = cp437("Beschädigte Indexdatei");
constexpr auto kM89 = cp437("Inkorrekte Indexversion");
constexpr auto kM90 = cp437("Zyklische Relation");
constexpr auto kM91 = cp437("Exklusive Use() Benützung erforderlich");
constexpr auto kM92 = cp437("BROWSE nicht aktiv");
constexpr auto kM93 = cp437("Speichermediumplatz unzureichend ");
constexpr auto kM94 = cp437("Fehlender Doppelpunkt in der Zeitangabe");
constexpr auto kM95 = cp437("Nichtnumerisches Zeichen in der Zeitangabe");
constexpr auto kM96 = cp437("Ungültige Zeitangabe");
constexpr auto kM97 = cp437("Negative Zeitangabe");
constexpr auto kM98 = cp437("Negatives TimeDiff Ergebnis");
constexpr auto kM99 = cp437("Interner BRIMO-Fehler");
constexpr auto kM100 = cp437("Unzulässige Memo Adresse");
constexpr auto kM101 = cp437("Speichermedium voll          ");
constexpr auto kM102 = cp437("Memo Schreibfehler");
constexpr auto kM103 = cp437("Memo ist bereits geöffnet");
constexpr auto kM104 = cp437("Unzureichender Speichermediumplatz zum Packen der Memo Datei");
constexpr auto kM105 = cp437("Memodateischließung unmöglich");
constexpr auto kM106 = cp437("Memodatei Unlock unmöglich");
constexpr auto kM107 =
    cp437("Unzulässige Memooperation: Datei nicht geöffnet oder kein Memofeld in der Datei");
constexpr auto kM108 = cp437("Nicht anwendbar bei eingebundenen Listen");
constexpr auto kM109 = cp437("Virtuelle Datei Verwaltungs-Unit nicht eingebunden");
constexpr auto kM110 = cp437("Fehler in der Verwaltung der virtuellen Datei");
constexpr auto kM111 = cp437("Datensatz nicht geschlossen");
constexpr auto kM112 = cp437("Datei nicht geschlossen");
constexpr auto kM113 = cp437("Semaphore Dateifehler");
constexpr auto kM114 = cp437("Netzwerkfehler");
constexpr auto kM115 = cp437("File format not supported");
constexpr auto kUnknown = cp437("Unbekannter Fehler");

constexpr MessageEntry kMessages[] = {
    {1, 1, kM0.view()},         {2, 2, kM1.view()},         {3, 3, kM2.view()},
    {4, 4, kM3.view()},         {5, 5, kM4.view()},         {6, 6, kM5.view()},
    {8, 8, kM6.view()},         {9, 9, kM7.view()},         {10, 10, kM8.view()},
    {11, 11, kM9.view()},       {12, 12, kM10.view()},      {13, 13, kM11.view()},
    {14, 14, kM12.view()},      {20, 20, kM13.view()},  // shares the entry of 14
    {15, 15, kM14.view()},      {16, 16, kM15.view()},      {17, 17, kM16.view()},
    {18, 18, kM17.view()},      {19, 19, kM18.view()},      {21, 21, kM19.view()},
    {22, 22, kM20.view()},      {23, 23, kM21.view()},      {24, 24, kM22.view()},
    {25, 25, kM23.view()},      {26, 26, kM24.view()},      {27, 27, kM25.view()},
    {28, 28, kM26.view()},      {29, 29, kM27.view()},      {30, 30, kM28.view()},
    {31, 31, kM29.view()},      {32, 32, kM30.view()},      {33, 33, kM31.view()},
    {34, 34, kM32.view()},      {35, 35, kM33.view()},      {36, 36, kM34.view()},
    {50, 50, kM35.view()},      {51, 51, kM36.view()},      {52, 52, kM37.view()},
    {53, 53, kM38.view()},      {54, 54, kM39.view()},      {55, 55, kM40.view()},
    {56, 56, kM41.view()},      {57, 57, kM42.view()},      {58, 58, kM43.view()},
    {59, 59, kM44.view()},      {60, 60, kM45.view()},      {100, 100, kM46.view()},
    {101, 101, kM47.view()},    {102, 102, kM48.view()},    {103, 103, kM49.view()},
    {104, 104, kM50.view()},    {105, 105, kM51.view()},    {106, 106, kM52.view()},
    {150, 150, kM53.view()},    {151, 151, kM54.view()},    {152, 152, kM55.view()},
    {153, 153, kM56.view()},    {154, 154, kM57.view()},    {155, 155, kM58.view()},
    {156, 156, kM59.view()},    {157, 157, kM60.view()},    {158, 158, kM61.view()},
    {159, 159, kM62.view()},    {160, 160, kM63.view()},    {161, 161, kM64.view()},
    {162, 162, kM65.view()},    {200, 200, kM66.view()},    {201, 201, kM67.view()},
    {202, 202, kM68.view()},    {203, 203, kM69.view()},    {204, 204, kM70.view()},
    {205, 205, kM71.view()},    {206, 206, kM72.view()},    {207, 207, kM73.view()},
    {208, 208, kM74.view()},    {209, 209, kM75.view()},    {210, 210, kM76.view()},
    {211, 211, kM77.view()},    {212, 212, kM78.view()},    {213, 213, kM79.view()},
    {214, 214, kM80.view()},    {215, 215, kM81.view()},    {216, 216, kM82.view()},
    {217, 217, kM83.view()},    {218, 218, kM84.view()},    {219, 219, kM85.view()},
    {220, 220, kM86.view()},    {221, 221, kM87.view()},    {222, 222, kM88.view()},
    {223, 223, kM89.view()},    {224, 224, kM90.view()},    {225, 225, kM91.view()},
    {226, 226, kM92.view()},    {227, 227, kM93.view()},    {239, 239, kM94.view()},
    {240, 240, kM95.view()},    {241, 241, kM96.view()},    {242, 242, kM97.view()},
    {243, 243, kM98.view()},    {254, 254, kM99.view()},    {1003, 1003, kM100.view()},
    {1004, 1004, kM101.view()}, {1005, 1005, kM102.view()}, {1007, 1007, kM103.view()},
    {1012, 1012, kM104.view()}, {1017, 1017, kM105.view()}, {1018, 1018, kM106.view()},
    {1019, 1019, kM107.view()}, {1100, 1100, kM108.view()}, {1101, 1101, kM109.view()},
    {1102, 1102, kM110.view()}, {1200, 1200, kM111.view()}, {1201, 1201, kM112.view()},
    {1202, 1202, kM113.view()}, {1203, 1299, kM114.view()}, {1300, 1300, kM115.view()},
};
}  // namespace

std::string ErrorMessage(uint16_t code) {
  for (const MessageEntry& e : kMessages) {
    if (code >= e.first && code <= e.last) return std::string(e.text);
  }
  return kUnknown;
}

}  // namespace runtime
