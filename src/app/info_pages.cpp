#include "app/info_pages.h"

#include <string>

#include "dbf/dbf.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "screen/screen.h"
#include "screen/text.h"

namespace app {

namespace {
struct TextLine {
  int row;
  std::string_view text;
};

constexpr auto kBoxTop = cp437("┌────────────────────────────────────────────┐");
constexpr auto kBoxBottom = cp437("└────────────────────────────────────────────┘");
constexpr auto kUsageTitle = cp437("│  Nutzung / Update der Vorelis - Datenbank  │");
constexpr auto kDescriptionTitle = cp437("│    Beschreibung der Vorelis - Datenbank    │");
constexpr auto kPrompt = cp437("Bitte Taste drücken");

void PageStart(std::string_view title) {
  platform::ConClrScr();
  screen::SayAt(18, 1, kBoxTop);
  screen::SayAt(18, 2, title);
  screen::SayAt(18, 3, kBoxBottom);
}

void PageLines(int column, std::initializer_list<TextLine> lines) {
  for (const TextLine& line : lines) screen::SayAt(column, line.row, line.text);
}

// One key turns one page: WaitKey discards whatever else was typed ahead.
void PageEnd(int promptRow) {
  screen::SayAt(1, promptRow, " ");
  screen::WaitKey(kPrompt);
}

constexpr auto kU1a = cp437("Die Daten dieses Programms wurden einschlägigen Handbüchern und");
constexpr auto kU1b = cp437("Veröffentlichungen entnommen und mit großer Sorgfalt geprüft.");
constexpr auto kU1c = cp437("Aus der Nutzung des Programms können keinerlei Verpflichtungen");
constexpr auto kU1d = cp437("abgeleitet werden. Insbesondere wird keine Gewähr für die");
constexpr auto kU1e = cp437("Funktionen des Programms oder für die Richtigkeit der");
constexpr auto kU1f = cp437("Datenbanken übernommen.");
constexpr auto kU1g = cp437("Eine Haftung für Folgeschäden jeglicher Art, die aus der Nutzung");
constexpr auto kU1h = cp437("der Software und ihrer Dokumentation oder aus der Unmöglichkeit");
constexpr auto kU1i = cp437("ihrer Nutzung entstehen, wird nicht übernommen. Das gilt auch");
constexpr auto kU1j = cp437("für Schäden an Daten und Programmen des Nutzers und für");
constexpr auto kU1k = cp437("entgangenen Gewinn.");

constexpr auto kU2a = cp437("Das Programm und seine Datendateien dürfen auf beliebig vielen");
constexpr auto kU2b = cp437("Rechnern installiert werden. Die Weitergabe ist nur vollständig,");
constexpr auto kU2c = cp437("unverändert und zusammen mit dieser Beschreibung gestattet; ein");
constexpr auto kU2d = cp437("Entgelt darf dafür nicht verlangt werden.");
constexpr auto kU2e = cp437("Updates der Datenbank erscheinen in unregelmäßigen Abständen,");
constexpr auto kU2f = cp437("sobald genügend neue Datensätze aufgenommen wurden. Die Nutzer");
constexpr auto kU2g = cp437("werden über neue Versionen informiert.");
constexpr auto kU2Version = cp437("Die hier vorliegende Datenbankversion ");
constexpr auto kU2Names = cp437("enthält mehr als ");

constexpr auto kU3a = cp437("Die Datenbank lebt von den Hinweisen ihrer Nutzer. Bitte teilen");
constexpr auto kU3b = cp437("Sie Fehler in den Datensätzen ebenso mit wie Ergänzungen: neue");
constexpr auto kU3c = cp437("Trivialnamen bekannter Substanzen oder neue Substanzen mit ihren");
constexpr auto kU3d = cp437("Trivialnamen.");
constexpr auto kU3e = cp437("Damit die Datenbank nicht uferlos wächst, senden Sie bitte nur");
constexpr auto kU3f = cp437("Trivialnamen, und nur für chemisch definierte Substanzen mit");
constexpr auto kU3g = cp437("CAS-Nummer, nicht für Gemische oder Zubereitungen.");
constexpr auto kU3h = cp437("Korrekturen und Ergänzungen tragen Sie in das Update-Formular ein,");
constexpr auto kU3i = cp437("das an den Betreuer der Datenbank geschickt und für das nächste");
constexpr auto kU3j = cp437("Update verwendet wird.");
constexpr auto kU3k = cp437("--->  Bitte wählen Sie dazu im Menü \"Update-Formular\".");

constexpr auto kD1a = cp437("VORELIS dient dem Auffinden und Auflisten der Trivialnamen einer");
constexpr auto kD1b =
    cp437("chemischen Substanz, auch wenn nur Bruchstücke der Namen bekannt sind.");
constexpr auto kD1c = cp437("Chemikalien tragen oft zahlreiche Trivialnamen, die mit ihrem");
constexpr auto kD1d =
    cp437("systematischen Namen nichts gemein haben: Aceton heißt auch Propanon,");
constexpr auto kD1e = cp437("Styrol auch Vinylbenzol oder Phenylethen.");
constexpr auto kD1f = cp437("Zu einem selten gebrauchten Trivialnamen den systematischen Namen");
constexpr auto kD1g = cp437("zu finden, kostet oft eine aufwendige Literatursuche. Die Datenbank");
constexpr auto kD1h = cp437("verkürzt diese Suche erheblich: Sie geben einen Namen oder Teile");
constexpr auto kD1i = cp437("davon ein und erhalten die Substanz mit allen gespeicherten");
constexpr auto kD1j = cp437("Trivialnamen, ihre Stammdaten und zwei Umrechnungsfaktoren.");
constexpr auto kD1k = cp437("Ebenso kann nach der CAS-Nummer oder nach der Summenformel");
constexpr auto kD1l = cp437("gesucht werden.");
constexpr auto kD1m = cp437("Namen, die Sie anderswo finden und die in der Datenbank fehlen,");
constexpr auto kD1n = cp437("senden Sie bitte mit dem Update-Formular ein, damit sie in die");
constexpr auto kD1o = cp437("nächste Version der Datenbank aufgenommen werden können.");

constexpr auto kD2a = cp437("Die Suche nach Trivialnamen (F1)");
constexpr auto kD2b = cp437("Gesucht werden kann nach ganzen Namen oder nach Teilen von Namen.");
constexpr auto kD2c = cp437("Bis zu drei Namensfragmente können eingegeben werden; sie werden");
constexpr auto kD2d = cp437("mit UND verknüpft: ein Name wird nur gefunden, wenn er alle");
constexpr auto kD2e = cp437("eingegebenen Fragmente enthält. Die Fragmente müssen im Namen");
constexpr auto kD2f = cp437("nicht zusammenhängend stehen.");
constexpr auto kD2g = cp437("Beispiel: \"Methylhexanon\" findet nicht \"5-Methyl-2-hexanon\",");
constexpr auto kD2h = cp437("wohl aber die beiden Fragmente \"methyl\" und \"hexan\" zusammen.");
constexpr auto kD2i = cp437("Groß- und Kleinschreibung wird bei der Suche nicht beachtet.");
constexpr auto kD2j = cp437("Je genauer die Fragmente gewählt werden, desto weniger Substanzen");
constexpr auto kD2k = cp437("werden gefunden; nicht benötigte Fragmentfelder bleiben einfach");
constexpr auto kD2l = cp437("leer.");

constexpr auto kD3a = cp437("Die reduzierte Suche");
constexpr auto kD3b = cp437("Wird die Frage \"Exakte Suche J/N\" mit N beantwortet, so werden");
constexpr auto kD3c = cp437("während der Suche alle Zeichen, die keine Buchstaben sind, aus den");
constexpr auto kD3d = cp437("Namen entfernt. Aus \"Methyl-2-hexanon\" wird so \"Methylhexanon\",");
constexpr auto kD3e = cp437("aus \"Essigsäure-tert.-butylester\" aber auch");
constexpr auto kD3f = cp437("\"Essigsäuretertbutylester\" - das kann in die Irre führen.");
constexpr auto kD3g = cp437("Die reduzierte Suche lässt sich mit der Wortende-Suche \"#\"");
constexpr auto kD3h = cp437("kombinieren.");
constexpr auto kD3i = cp437("Die reduzierte Suche dauert deutlich länger als die exakte");
constexpr auto kD3j = cp437("Suche.");

constexpr auto kD4a = cp437("Die gefundenen Namen werden in einen Speicher eingelesen, in dem");
constexpr auto kD4b = cp437("Sie vorwärts und rückwärts blättern und mit Funktions- oder");
constexpr auto kD4c = cp437("Cursortasten zwischen Stammdaten und Trivialnamen wechseln.");
constexpr auto kD4d = cp437("Findet eine Suche zu viele Substanzen, wird sie abgebrochen und");
constexpr auto kD4e = cp437("muss mit aussagekräftigeren Fragmenten wiederholt werden.");
constexpr auto kD4f = cp437("Fragmente, die sowohl innerhalb von Wörtern als auch als eigene");
constexpr auto kD4g = cp437("Wörter vorkommen (z.B. \"TRI\" wie in Trichlorethan), sucht man als");
constexpr auto kD4h = cp437("ganze Wörter, indem man \"#\" anhängt: \"TRI#\".");
constexpr auto kD4i = cp437("Ebenso findet \"hexan#\" den Namen \"Methylhexan\", nicht aber");
constexpr auto kD4j = cp437("\"Methylhexanol\".");
constexpr auto kD4k = cp437("Beachten Sie: Chemische Namen tragen nach den Buchstaben oft");
constexpr auto kD4l = cp437("noch Ziffern oder Klammern, etwa \"Butan-1-ol\" oder");
constexpr auto kD4m = cp437("\"Kupfer(II)-sulfat\". Diese werden von \"#\" nicht übersprungen:");
constexpr auto kD4n = cp437("\"butan#\" findet \"Butan-1-ol\" nicht, weil nach \"Butan\" kein");
constexpr auto kD4o = cp437("Leerzeichen folgt. Lassen Sie in solchen Fällen das \"#\" weg");
constexpr auto kD4p = cp437("oder suchen Sie mit einem zweiten Fragment, zum Beispiel");
constexpr auto kD4q = cp437("\"butan\" und \"ol\".");
}  // namespace

void UsagePages() {
  PageStart(kUsageTitle);
  PageLines(9, {{6, kU1a},
                {7, kU1b},
                {10, kU1c},
                {11, kU1d},
                {12, kU1e},
                {13, kU1f},
                {15, kU1g},
                {16, kU1h},
                {17, kU1i},
                {18, kU1j},
                {19, kU1k}});
  PageEnd(23);

  PageStart(kUsageTitle);
  PageLines(9, {{5, kU2a}, {6, kU2b}, {7, kU2c}, {8, kU2d}, {11, kU2e}, {12, kU2f}, {13, kU2g}});
  dbf::Select(2);
  screen::SayAt(9, 17, kU2Version);
  // The last update as day.month.year: month and year make the version.
  std::string updated = dbf::LUpdate();
  std::string version = updated.size() >= 8 ? updated.substr(3, 2) + updated.substr(6, 2) : "";
  screen::SayAt(48, 17, version);
  screen::SayAt(9, 18, kU2Names + screen::IntToStr(dbf::RecCount(), 5) + " Trivialnamen");
  dbf::Select(1);
  screen::SayAt(9, 19, "und " + screen::IntToStr(dbf::RecCount(), 5) + cp437(" Stammdatensätze."));
  PageEnd(23);

  PageStart(kUsageTitle);
  PageLines(9, {{5, kU3a},
                {6, kU3b},
                {7, kU3c},
                {8, kU3d},
                {10, kU3e},
                {11, kU3f},
                {12, kU3g},
                {14, kU3h},
                {15, kU3i},
                {16, kU3j},
                {18, kU3k}});
  PageEnd(23);
}

void DescriptionPages() {
  PageStart(kDescriptionTitle);
  PageLines(5, {{5, kD1a},
                {6, kD1b},
                {8, kD1c},
                {9, kD1d},
                {10, kD1e},
                {12, kD1f},
                {13, kD1g},
                {14, kD1h},
                {15, kD1i},
                {16, kD1j},
                {17, kD1k},
                {18, kD1l},
                {19, kD1m},
                {20, kD1n},
                {21, kD1o}});
  screen::PaintAttr(5, 5, 7, 12, 1);  // the program's name, light red on blue
  PageEnd(24);

  PageStart(kDescriptionTitle);
  PageLines(5, {{5, kD2a},
                {7, kD2b},
                {8, kD2c},
                {9, kD2d},
                {10, kD2e},
                {11, kD2f},
                {12, kD2g},
                {13, kD2h},
                {15, kD2i},
                {16, kD2j},
                {17, kD2k},
                {18, kD2l}});
  PageEnd(24);

  PageStart(kDescriptionTitle);
  PageLines(5, {{5, kD3a},
                {6, kD3b},
                {7, kD3c},
                {8, kD3d},
                {9, kD3e},
                {10, kD3f},
                {12, kD3g},
                {13, kD3h},
                {16, kD3i},
                {17, kD3j}});
  PageEnd(24);

  PageStart(kDescriptionTitle);
  PageLines(5, {{5, kD4a},
                {6, kD4b},
                {7, kD4c},
                {8, kD4d},
                {9, kD4e},
                {10, kD4f},
                {11, kD4g},
                {12, kD4h},
                {14, kD4i},
                {15, kD4j},
                {16, kD4k},
                {17, kD4l},
                {18, kD4m},
                {19, kD4n},
                {20, kD4o},
                {21, kD4p},
                {22, kD4q}});
  PageEnd(24);
}

}  // namespace app
