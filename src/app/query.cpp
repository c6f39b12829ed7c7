#include "app/query.h"

#include <iconv.h>
#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <new>
#include <system_error>

#include "app/cas_search.h"
#include "app/database.h"
#include "app/name_match.h"
#include "app/search_messages.h"
#include "app/search_passes.h"
#include "app/substances.h"
#include "chemistry/chemistry.h"
#include "platform/cp437.h"
#include "platform/csv_field.h"
#include "platform/escape.h"
#include "platform/json_text.h"
#include "platform/system.h"
#include "runtime/errors.h"
#include "runtime/runtime.h"
#include "screen/screen.h"
#include "screen/text.h"

namespace app {

namespace {

constexpr std::size_t kFragmentWidth = 20;
constexpr std::size_t kFormulaWidth = kChstLayout[kChstSummenformel].width;

// --- Input in the locale's encoding.

// The locale's character set, when it is neither UTF-8 nor plain ASCII (the
// C locale, where bytes above 7Fh are taken as UTF-8): empty otherwise.
std::string ForeignCodeset() {
  std::setlocale(LC_CTYPE, "");
  std::string codeset = nl_langinfo(CODESET);
  std::setlocale(LC_CTYPE, "C");
  std::string upper;
  for (char c : codeset) upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 0x20 : c);
  if (upper == "UTF-8" || upper == "UTF8" || upper == "ANSI_X3.4-1968" || upper == "ASCII" ||
      upper == "US-ASCII")
    return {};
  return codeset;
}

// Converts typed text from the locale's character set to UTF-8; what cannot
// be converted stays as it is, to be refused by the check that follows.
struct LocaleText {
  iconv_t cd = reinterpret_cast<iconv_t>(-1);
  LocaleText() {
    std::string codeset = ForeignCodeset();
    if (!codeset.empty()) cd = iconv_open("UTF-8", codeset.c_str());
  }
  ~LocaleText() {
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
  LocaleText(const LocaleText&) = delete;
  LocaleText& operator=(const LocaleText&) = delete;

  std::string Utf8(const std::string& typed) const {
    if (cd == reinterpret_cast<iconv_t>(-1)) return typed;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string in = typed, out(typed.size() * 4 + 16, '\0');
    char* from = in.data();
    char* to = out.data();
    std::size_t left = in.size(), room = out.size();
    if (iconv(cd, &from, &left, &to, &room) == static_cast<std::size_t>(-1)) return typed;
    out.resize(out.size() - room);
    return out;
  }
};

// --- The values of one substance.

// Text from the data (CP437) or typed input (UTF-8) for the output: control
// codes as the glyphs the screen shows for them, so that neither can send
// escape sequences, and every format shows the same characters.
std::string Field(std::string_view text) {
  return platform::Utf8GlyphsFromCp437(screen::TrimLeft(screen::TrimRight(text)));
}

std::string ShownInput(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp = platform::DecodeUtf8(utf8, i);
    if (cp == platform::kInvalidUtf8) cp = 0xFFFD;
    if (cp < 0x20 || cp == 0x7F) cp = platform::CellGlyph(static_cast<uint8_t>(cp));
    platform::AppendUtf8(out, cp);
  }
  return out;
}

// A number as the screen rounds it, with a decimal point for machines.
std::string MachineNumber(double value, int decimals) {
  std::string text = screen::TrimLeft(screen::RealToStr(value, 1, decimals));
  std::replace(text.begin(), text.end(), ',', '.');
  return text;
}

// The molar mass with the decimals stored, trailing zeros left out; empty
// (no value) when it is blank or 0.
std::string MolarMass(double value) {
  if (value == 0) return {};
  std::string text = MachineNumber(value, kChstLayout[kChstMolmasse].decimals);
  if (text.find('.') != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
  }
  return text;
}

// One value as every format writes it. Empty text and no items: no value
// (null in JSON, empty in CSV and text).
struct Value {
  enum class Kind { kText, kNumber, kList } kind = Value::Kind::kText;
  std::string text;                // a text, or a number with a decimal point
  std::vector<std::string> items;  // a list; for a text, its lines in text output
};

Value Text(std::string_view stored) {
  return {Value::Kind::kText, Field(stored), {}};
}

Value Number(std::string text) {
  return {Value::Kind::kNumber, std::move(text), {}};
}

Value List(std::vector<std::string> items) {
  return {Value::Kind::kList, {}, std::move(items)};
}

// The remark as its screen lines show it, each trimmed; the empty ones left
// out; as one text, the lines joined by one blank.
Value Remark(std::string_view stored) {
  Value v;
  for (int line = 0; line < kRemarkLines; ++line) {
    std::string shown = Field(RemarkLine(stored, line));
    if (shown.empty()) continue;
    v.text += (v.text.empty() ? "" : " ") + shown;
    v.items.push_back(std::move(shown));
  }
  return v;
}

Value ValueOf(const QuerySubstance& s, QueryField field) {
  const ChstRecord& r = s.record;
  ConversionFactors f = Factors(Molmasse(r));
  bool massGiven = Molmasse(r) != 0;
  switch (field) {
    case QueryField::kCas:
      return Text(CasNr(r));
    case QueryField::kFormula:
      return Text(Summenformel(r));
    case QueryField::kMolarMass:
      return Number(MolarMass(Molmasse(r)));
    case QueryField::kMeltingPoint:
      return Text(Schmelzpunkt(r));
    case QueryField::kBoilingPoint:
      return Text(Siedepunkt(r));
    case QueryField::kDensity:
      return Text(Dichte(r));
    case QueryField::kVapourPressure:
      return Text(Dampfdruck(r));
    case QueryField::kOdourThreshold:
      return Text(Geruchsschwelle(r));
    case QueryField::kRemark:
      return Remark(Bemerkung(r));
    case QueryField::kPpmToMgM3:
      return Number(f.valid && massGiven ? MachineNumber(f.ppmToMgPerM3, 4) : std::string());
    case QueryField::kMgM3ToPpm:
      return Number(f.valid && massGiven ? MachineNumber(f.mgPerM3ToPpm, 4) : std::string());
    case QueryField::kNames:
    case QueryField::kMatchedNames: {
      std::vector<std::string> names;
      for (std::size_t k = 0; k < s.names.size(); ++k) {
        if (field == QueryField::kNames || s.matched[k]) names.push_back(Field(s.names[k]));
      }
      return List(std::move(names));
    }
  }
  return {};
}

// --- The formats.

// The labels of the master-data screen, padded to one width (the degree
// sign is two bytes).
constexpr const char* kLabels[] = {
    "CAS-Nr:                ", "Summenformel:          ", "Molmasse:              ",
    "Schmelzpkt. [°C]:      ", "Siedepkt. [°C]:        ", "Dichte [g/ml]:         ",
    "Dampfdruck [mbar(°C)]: ", "Geruchsschwelle:       ", "Bemerkung:             ",
    "ppm -> mg/m3:          ", "mg/m3 -> ppm:          ", "Trivialnamen:          ",
    "Passende Namen:        "};
constexpr const char* kInputLabel = "Eingabe:               ";
constexpr const char* kIndent = "                       ";
// Between the names of one substance in a CSV column: a character the
// import and vorelis-check refuse in a name.
constexpr const char* kNameSeparator = "|";

std::string CsvField(const std::string& text) {
  std::string out;
  platform::AppendCsvField(out, text);
  return out;
}

std::string CsvValue(const Value& v) {
  if (v.kind != Value::Kind::kList) return CsvField(v.text);
  std::string joined;
  for (const std::string& n : v.items) joined += (joined.empty() ? "" : kNameSeparator) + n;
  return CsvField(joined);
}

std::string JsonValue(const Value& v) {
  switch (v.kind) {
    case Value::Kind::kText:
      return v.text.empty() ? "null" : platform::JsonString(v.text);
    case Value::Kind::kNumber:
      return v.text.empty() ? "null" : v.text;
    case Value::Kind::kList:
      break;
  }
  std::string out = "[";
  for (const std::string& n : v.items)
    out += (out.size() > 1 ? ", " : "") + platform::JsonString(n);
  return out + "]";
}

// Label and value on one line, further lines under the value.
void TextLines(std::string& out, const char* label, const std::vector<std::string>& lines) {
  auto line = [&](const char* head, const std::string& value) {
    std::string l = std::string(head) + value;
    out += l.erase(l.find_last_not_of(' ') + 1) + "\n";
  };
  if (lines.empty()) line(label, "");
  for (std::size_t k = 0; k < lines.size(); ++k) line(k == 0 ? label : kIndent, lines[k]);
}

// In the screen's notation: the decimal comma, the odour threshold with its
// unit, the remark in its lines.
void TextValue(std::string& out, QueryField field, const Value& v) {
  const char* label = kLabels[static_cast<int>(field)];
  std::vector<std::string> lines = v.items;
  if (v.kind != Value::Kind::kList && lines.empty() && !v.text.empty()) lines.push_back(v.text);
  if (v.kind == Value::Kind::kNumber) {
    for (std::string& l : lines) std::replace(l.begin(), l.end(), '.', ',');
  }
  if (field == QueryField::kOdourThreshold && !lines.empty()) lines[0] += " mg/m3";
  TextLines(out, label, lines);
}

// The output as the answers come: each handed to the sink when it is
// complete.
struct Output {
  const OutputSink* sink = nullptr;
  OutputFormat format = OutputFormat::kText;
  std::vector<QueryField> fields;
  bool header = true;
  std::size_t inputs = 0;      // headings written
  bool headed = false;         // the heading of the current input is written
  std::size_t substances = 0;  // substances written
  bool failed = false;         // a write failed: nothing more is written
};

void Put(Output& o, const std::string& text) {
  if (o.failed) return;
  if (!(*o.sink)(text)) o.failed = true;
}

void Begin(Output& o) {
  if (o.format == OutputFormat::kCsv && o.header) {
    std::string line = kInputFieldName;
    for (QueryField f : o.fields) line += std::string(",") + kQueryFieldNames[static_cast<int>(f)];
    Put(o, line + "\n");
  }
  if (o.format == OutputFormat::kJson) Put(o, "[");
}

// The heading of an input's answers in text: written with its first answer,
// or after its search when there is none, so that a search that halts
// leaves no heading without its answers.
void Heading(Output& o, const std::string& input) {
  if (o.format != OutputFormat::kText || o.headed) return;
  std::string out = o.inputs == 0 ? "" : "\n";
  TextLines(out, kInputLabel, {input});
  Put(o, out);
  o.headed = true;
  ++o.inputs;
}

void Write(Output& o, const std::string& input, const QuerySubstance& s) {
  Heading(o, input);
  std::string out;
  switch (o.format) {
    case OutputFormat::kText:
      out = "\n";
      for (QueryField f : o.fields) TextValue(out, f, ValueOf(s, f));
      break;
    case OutputFormat::kCsv:
      out = CsvField(input);
      for (QueryField f : o.fields) out += ',' + CsvValue(ValueOf(s, f));
      out += "\n";
      break;
    case OutputFormat::kJson:
    case OutputFormat::kJsonLines:
      out = std::string(o.format == OutputFormat::kJsonLines ? ""
                        : o.substances == 0                  ? "\n  "
                                                             : ",\n  ") +
            "{\"" + kInputFieldName + "\": " + platform::JsonString(input);
      for (QueryField f : o.fields)
        out += std::string(", \"") + kQueryFieldNames[static_cast<int>(f)] +
               "\": " + JsonValue(ValueOf(s, f));
      out += o.format == OutputFormat::kJsonLines ? "}\n" : "}";
      break;
  }
  Put(o, out);
  ++o.substances;
}

void End(Output& o) {
  if (o.format == OutputFormat::kJson) Put(o, o.substances == 0 ? "]\n" : "\n]\n");
}

// Standard output, written as the answers come.
bool ToStandardOutput(std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
}

void Flush(Output& o) {
  if (!o.failed && std::fflush(stdout) != 0) o.failed = true;
}

// --- Messages and halts.

// A message on standard error (UTF-8, with the arguments as typed), escaped
// so that an argument cannot reach the terminal raw.
void Complain(std::string_view text) {
  std::fprintf(stderr, "vorelis: %s\n", platform::ShowUtf8(text).c_str());
}

// Without a screen, a halt of the toolkit writes its code, message and text
// to standard error. What was written before stands; the query ends with
// the status of trouble, so that a script never takes a halt for an answer.
void HaltToStandardError() {
  if (runtime::state.errors.ErrorCode == 0) return;
  std::fflush(stdout);
  std::vector<std::string> lines = HaltLines();
  for (std::size_t k = 0; k < lines.size(); ++k)
    std::fprintf(stderr, "%s%s\n", k == 0 ? "vorelis: " : "  ", lines[k].c_str());
  runtime::state.errors.ErrorText.clear();
  platform::Halt(kTroubleStatus);
}

// --- The queries.

// One query checked before it is looked up: its input as typed
// (UTF-8) and what the search takes.
struct Query {
  std::string input;
  std::string cas;           // 11 characters
  std::string fragments[3];  // normalised, the first not empty
  std::string formula;       // stored form
};

std::string Quoted(const std::string& argument) {
  return "'" + argument + "'";
}

std::string Trimmed(const std::string& text) {
  std::size_t from = text.find_first_not_of(" \t");
  if (from == std::string::npos) return {};
  return text.substr(from, text.find_last_not_of(" \t") - from + 1);
}

// The words of a line of standard input, separated by blanks.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while ((at = line.find_first_not_of(" \t", at)) != std::string::npos) {
    std::size_t end = line.find_first_of(" \t", at);
    words.push_back(line.substr(at, end == std::string::npos ? end : end - at));
    at = end;
  }
  return words;
}

// Checks one query; the problem for standard error, or empty.
std::string Prepare(Command command, const std::vector<std::string>& words, Query& q) {
  std::string typed;
  for (const std::string& w : words) typed += (typed.empty() ? "" : " ") + w;
  // Blanks around a query are no part of it, wherever it was typed.
  q.input = ShownInput(Trimmed(typed));
  switch (command) {
    case Command::kCas: {
      chemistry::Reading cas = chemistry::CasShape(typed);
      if (!cas.problem.empty()) return "CAS number " + Quoted(typed) + " " + cas.problem;
      if (!chemistry::CasCheckDigit(cas.stored))
        return Quoted(typed) + ": " + platform::Utf8FromCp437(kCasFaulty);
      q.cas = cas.stored;
      return {};
    }
    case Command::kName:
      if (words.size() > 3) return Quoted(typed) + ": name takes one to three fragments";
      for (std::size_t i = 0; i < words.size(); ++i) {
        bool ok = true, valid = true;
        std::string fragment = platform::Cp437FromUtf8(words[i], &ok, &valid);
        if (!valid)
          return "fragment " + Quoted(words[i]) + " is not text in the encoding of the locale";
        if (!ok)
          return "fragment " + Quoted(words[i]) + " has characters without a code-page-437 form";
        if (fragment.size() > kFragmentWidth)
          return "fragment " + Quoted(words[i]) + " is longer than 20 characters";
        q.fragments[i] =
            NormaliseFragment(fragment + std::string(kFragmentWidth - fragment.size(), ' '));
      }
      if (q.fragments[0].empty()) return platform::Utf8FromCp437(kNoFirstFragment);
      return {};
    case Command::kFormula: {
      chemistry::Reading formula = chemistry::StoredFormula(typed);
      if (!formula.problem.empty()) return "formula " + Quoted(typed) + ": " + formula.problem;
      q.formula = formula.stored;
      return {};
    }
    default:
      return {};
  }
}

// --- Standard input.

// The longest line of standard input taken as a query, its end not counted:
// a longer one is no query, and input without line ends (a device, a
// binary file) is not read on without bound.
constexpr std::size_t kMaxInputLine = 4096;

// Standard input, read in blocks and handed out line by line.
struct InputLines {
  std::vector<char> buffer = std::vector<char>(1 << 16);
  std::size_t at = 0, end = 0;  // the part of buffer not handed out yet
  std::size_t number = 0;       // lines handed out
  bool ended = false;           // nothing more is read
  int error = 0;                // errno of a read that failed
};

enum class LineStep { kLine, kEnd, kTooLong, kReadError };

// The next line, without its end (LF, or CR LF). `waiting` runs before each
// read that may wait for the writer, so that a writer who waits for the
// answers so far has them before it writes on.
template <typename Waiting>
LineStep NextLine(InputLines& in, std::string& text, Waiting waiting) {
  text.clear();
  for (;;) {
    if (in.at == in.end) {
      // A last line without its end is a line.
      if (in.ended) return text.empty() ? LineStep::kEnd : (++in.number, LineStep::kLine);
      waiting();
      ssize_t got = read(STDIN_FILENO, in.buffer.data(), in.buffer.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        in.error = errno;
        in.ended = true;
        return LineStep::kReadError;
      }
      in.at = 0;
      in.end = static_cast<std::size_t>(got);
      in.ended = got == 0;
      continue;
    }
    const char* from = in.buffer.data() + in.at;
    const char* lf = static_cast<const char*>(std::memchr(from, '\n', in.end - in.at));
    std::size_t take = lf ? static_cast<std::size_t>(lf - from) : in.end - in.at;
    // One byte more for the CR of a CR LF end.
    if (text.size() + take > kMaxInputLine + 1) {
      ++in.number;
      in.ended = true;
      return LineStep::kTooLong;
    }
    text.append(from, take);
    in.at += take;
    if (!lf) continue;
    ++in.at;
    ++in.number;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.size() <= kMaxInputLine) return LineStep::kLine;
    in.ended = true;
    return LineStep::kTooLong;
  }
}

// --- The queries.

QuerySubstance Load(const std::string& cas, const FragmentMatcher* matcher) {
  Substance found = LookUp(cas);
  QuerySubstance s;
  s.record = found.record;
  s.names = std::move(found.names);
  s.masterData = found.masterData;
  for (const std::string& n : s.names) s.matched.push_back(matcher && NameMatches(*matcher, n));
  return s;
}

// One call: its queries are checked, looked up and answered one by one, as
// they are read, so that nothing grows with their number.
struct Session {
  const CommandLine& line;
  Output out{};
  bool databaseOpen = false;  // the caller opened it
  bool opened = false;        // the database is open and the output begun
  bool sound = true;          // no query was refused, no input was lost
  bool found = false;
};

// The database is opened with the first query that is sound: a call whose
// queries are all refused does not open it.
void Open(Session& s) {
  if (!s.databaseOpen) {
    runtime::state.errors.ErrorProc = HaltToStandardError;
    OpenDatabase();
    s.databaseOpen = true;
  }
  s.out.format = s.line.format;
  s.out.header = s.line.header;
  s.out.fields = s.line.fields;
  if (s.out.fields.empty()) {
    for (std::size_t k = 0; k < std::size(kQueryFieldNames); ++k) {
      auto f = static_cast<QueryField>(k);
      if (f != QueryField::kMatchedNames || s.line.command == Command::kName)
        s.out.fields.push_back(f);
    }
  }
  Begin(s.out);
  s.opened = true;
}

void Trouble(Session& s, std::string_view problem) {
  Complain(problem);
  s.sound = false;
}

// Checks one query and writes its answers; the problem of a refused one,
// or empty.
std::string Ask(Session& s, const std::vector<std::string>& words) {
  Query q;
  if (std::string problem = Prepare(s.line.command, words, q); !problem.empty()) return problem;
  if (!s.opened) Open(s);
  Output& out = s.out;
  out.headed = false;
  FragmentMatcher matcher;
  // Each substance is written as the pass finds it, none held.
  auto put = [&](const QuerySubstance& substance) {
    Write(out, q.input, substance);
    s.found = true;
    return !out.failed;
  };
  auto write = [&](std::string_view cas) {
    return put(Load(std::string(cas), s.line.command == Command::kName ? &matcher : nullptr));
  };
  switch (s.line.command) {
    case Command::kCas:
      // Found when the master data are.
      if (QuerySubstance found = Load(q.cas, nullptr); found.masterData) put(found);
      break;
    case Command::kName:
      PrepareMatcher(matcher, q.fragments[0], q.fragments[1], q.fragments[2], !s.line.reduced,
                     s.line.fold);
      FragmentStream(matcher, s.line.limit, write);
      break;
    case Command::kFormula:
      // A formula longer than the stored field is in no record.
      if (q.formula.size() <= kFormulaWidth)
        FormulaStream(q.formula + std::string(kFormulaWidth - q.formula.size(), ' '), 0, write);
      break;
    default:
      break;
  }
  Heading(out, q.input);
  return {};
}

void AskOrComplain(Session& s, const std::vector<std::string>& words) {
  if (std::string problem = Ask(s, words); !problem.empty()) Trouble(s, problem);
}

// The lines of standard input, one query each (for name, the fragments of
// one query separated by blanks), blank ones passed over; each answered
// before the next is read.
void AskStandardInput(Session& s, const LocaleText& locale) {
  InputLines input;
  for (std::string text;;) {
    switch (NextLine(input, text, [&] { Flush(s.out); })) {
      case LineStep::kLine:
        break;
      case LineStep::kEnd:
        return;
      case LineStep::kTooLong:
        return Trouble(s, "standard input, line " + std::to_string(input.number) +
                              ": longer than " + std::to_string(kMaxInputLine) +
                              " bytes; the rest is not read");
      case LineStep::kReadError:
        return Trouble(s, std::string("cannot read standard input: ") + std::strerror(input.error));
    }
    std::string typed = locale.Utf8(text);
    std::vector<std::string> words = Words(typed);
    if (words.empty()) continue;
    if (s.line.command == Command::kName) {
      AskOrComplain(s, words);
    } else {
      AskOrComplain(s, {Trimmed(typed)});
    }
    if (s.out.failed) return;
  }
}

// The queries of the command line in their order, "-" standing for the
// lines of standard input.
int Run(Session& s) {
  const CommandLine& line = s.line;
  LocaleText locale;
  if (line.command == Command::kName &&
      !(line.arguments.size() == 1 && line.arguments[0] == kStandardInput)) {
    std::vector<std::string> words;
    for (const std::string& a : line.arguments) words.push_back(locale.Utf8(a));
    AskOrComplain(s, words);
  } else {
    for (const std::string& a : line.arguments) {
      if (a == kStandardInput) {
        AskStandardInput(s, locale);
      } else {
        AskOrComplain(s, {locale.Utf8(a)});
      }
      if (s.out.failed) break;
    }
  }
  // Nothing to look up: the database was not opened, nothing is written.
  if (!s.opened) return s.sound ? kNothingFoundStatus : kTroubleStatus;
  End(s.out);
  Flush(s.out);
  if (s.out.failed) {
    Complain("write error on standard output");
    return kTroubleStatus;
  }
  if (!s.sound) return kTroubleStatus;
  return s.found ? kFoundStatus : kNothingFoundStatus;
}

}  // namespace

std::vector<std::string> HaltLines() {
  uint16_t code = runtime::state.errors.ErrorCode;
  std::vector<std::string> lines = {
      Field("Fehler Nr. " + std::to_string(code) + " (" + runtime::ErrorMessage(code) + ")")};
  std::string text;
  for (char c : runtime::state.errors.ErrorText) {
    if (c != '\r') text += c;
  }
  std::size_t from = 0;
  while (from <= text.size()) {
    std::size_t lf = text.find('\n', from);
    if (lf == std::string::npos) lf = text.size();
    std::string part = text.substr(from, lf - from);
    if (!part.empty()) lines.push_back(Field(part));
    from = lf + 1;
  }
  return lines;
}

QueryOutcome AnswerQuery(const CommandLine& line, const std::vector<std::string>& words,
                         const OutputSink& sink, std::string& problem) {
  Session s{line};
  s.out.sink = &sink;
  s.databaseOpen = true;
  problem = Ask(s, words);
  if (!problem.empty()) return QueryOutcome::kRefused;
  End(s.out);
  return s.found ? QueryOutcome::kFound : QueryOutcome::kNothingFound;
}

int RunQuery(const CommandLine& line) {
  try {
    const OutputSink sink = ToStandardOutput;
    Session session{line};
    session.out.sink = &sink;
    return Run(session);
  } catch (const std::bad_alloc&) {
    std::fflush(stdout);
    Complain("out of memory");
  } catch (const std::system_error& e) {
    std::fflush(stdout);
    Complain(std::string("cannot start the search: ") + e.what());
  }
  return kTroubleStatus;
}

}  // namespace app
