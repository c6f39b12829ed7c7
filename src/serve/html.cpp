/*
 * Escapes text for HTML and builds the German page that describes the API. The page grows in one
 * string from top to bottom: fixed markup is appended as it stands, while table cells and the
 * program's version pass through AppendHtml. The two constant tables therefore hold plain text,
 * without entities or tags. Nothing is kept between calls, so the page is built afresh each time.
 */
#include "serve/html.h"

#include "app/command_line.h"

namespace serve {

// Works byte by byte, which is sound for UTF-8: each byte of a multi-byte character is 0x80 or
// above and cannot equal one of the five ASCII cases. Text must come unescaped: a<b becomes
// a&lt;b, but a second pass would give a&amp;lt;b. The view must not point into out, whose buffer
// may move as it grows.
void AppendHtml(std::string& out, std::string_view utf8) {
  for (char c : utf8) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
}

std::string Html(std::string_view utf8) {
  std::string out;
  AppendHtml(out, utf8);
  return out;
}

namespace {

// A row of a table of two columns.
struct Row {
  // Neither may be null, since AppendRows turns both into string views.
  const char* key;
  const char* text;
};

// The requests: path, what it answers.
constexpr Row kRequests[] = {
    {"/api/cas/{CAS-Nummer}",
     "Die Substanz mit dieser CAS-Nummer (64-17-5, 064-17-5 und 64175 gleich)."},
    {"/api/name?q={Fragment}",
     "Die Substanzen mit einem Trivialnamen, der die Fragmente enthält: q bis zu dreimal, "
     "je ein Fragment wie ein Argument von vorelis name (ein # am Ende: Wortende). "
     "Dazu reduced=1 (nur Buchstaben und Leerzeichen vergleichen), fold=1 (ae, oe, ue und "
     "ss passen auch auf Umlaute und ß und umgekehrt) und limit=N (höchstens N Substanzen)."},
    {"/api/formula/{Summenformel}",
     "Die Substanzen mit dieser Summenformel (C2H6O, OC2H6 und C2 H6 O gleich; Leerzeichen "
     "als %20)."},
    {"/api/sheet/{CAS-Nummer}",
     "Das Stoffblatt der Substanz als Text in UTF-8 zum Herunterladen: die 39 Zeilen und der "
     "Seitenvorschub, wie sie der Drucker bekommt."},
    {"/api/info",
     "Stand der Datenbank (date, aus dem Kopf der Datendatei), Zahl der Stammdatensätze "
     "(substances) und der Trivialnamen (names), Version des Programms (version)."},
};

// The status codes of errors and when they come.
constexpr Row kErrors[] = {
    {"400",
     "Die Anfrage ist fehlerhaft: eine falsche Prüfziffer (\"CAS - Nummer ist "
     "fehlerhaft\"), eine unbekannte Summenformel, ein unbekanntes Argument, Text, der "
     "kein UTF-8 ist, ein NUL-Zeichen."},
    {"404",
     "Nichts gefunden (\"Diese Summenformel wurde in der Datenbank nicht gefunden\"), "
     "oder ein unbekannter Pfad."},
    {"405", "Eine andere Methode als GET oder HEAD."},
    {"413, 414, 431", "Ein Rumpf in der Anfrage, eine zu lange URL, zu große Kopfzeilen."},
    {"503",
     "Die Datenbank kann nicht benutzt werden; die Meldung nennt den Fehler wie der "
     "Programmhalt."},
};

// The rows after the table's head; the key column as code or as text.
template <std::size_t N>
void AppendRows(std::string& out, const Row (&rows)[N], bool code) {
  for (const Row& r : rows) {
    out += code ? "<tr><td><code>" : "<tr><td>";
    AppendHtml(out, r.key);
    // Must follow the same flag as the opening of the row, so that the code element closes before
    // its cell.
    out += code ? "</code></td><td>" : "</td><td>";
    AppendHtml(out, r.text);
    out += "</td></tr>\n";
  }
  // Closes the table that ApiPageHtml opened in its literal; a caller appends the head first and
  // does not close it again.
  out += "</table>\n";
}

}  // namespace

std::string ApiPageHtml() {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>VORELIS &ndash; HTTP-Schnittstelle</title>\n</head>\n<body>\n"
      "<h1>VORELIS &ndash; HTTP-Schnittstelle</h1>\n"
      "<p>Alle Anfragen nur lesend, mit GET oder HEAD. Die Antworten sind JSON; mit "
      "<code>format=csv</code>, <code>format=text</code> oder <code>format=jsonl</code> "
      "dieselben Felder und dieselben Antworten, Byte für Byte, wie <code>vorelis "
      "--format=&hellip;</code> mit derselben Eingabe. Text in UTF-8, in der URL "
      "prozentkodiert.</p>\n"
      "<h2>Anfragen</h2>\n<table>\n<tr><th>Pfad</th><th>Antwort</th></tr>\n";
  AppendRows(out, kRequests, true);
  // Already HTML, so the quotes of the JSON sample are written as references; passed through
  // AppendHtml they would show as &quot; on the page.
  out +=
      "<h2>Fehler</h2>\n<p>Ein Fehler kommt mit seinem Statuscode und einem "
      "JSON-Objekt mit der Meldung des Programms: <code>{&quot;status&quot;: 404, "
      "&quot;error&quot;: &quot;&hellip;&quot;}</code>.</p>\n<table>\n"
      "<tr><th>Status</th><th>Wann</th></tr>\n";
  AppendRows(out, kErrors, false);
  out += "<p>VORELIS ";
  AppendHtml(out, app::ProgramVersion());
  out += "</p>\n</body>\n</html>\n";
  return out;
}

}  // namespace serve
