#include "app/query.h"

#include <algorithm>
#include <cstdio>

#include "app/cas_search.h"
#include "app/database.h"
#include "app/name_match.h"
#include "app/results.h"
#include "app/search_passes.h"
#include "chemistry/chemistry.h"
#include "dbf/dbf.h"
#include "index/index.h"
#include "platform/cp437.h"
#include "platform/system.h"
#include "runtime/errors.h"
#include "screen/screen.h"
#include "screen/text.h"

namespace app {

namespace {

constexpr std::size_t kFragmentWidth = 20;
constexpr std::size_t kFormulaWidth = kChstLayout[kChstSummenformel].width;
// The exit status of a failed write to standard output.
constexpr int kWriteFault = 101;

// A CP437 text for the terminal or a file: control codes as the glyphs the
// screen shows for them, so that data cannot send escape sequences.
std::string Shown(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x20 || c >= 0x7F) {
      platform::AppendUtf8(out, platform::CellGlyph(c));
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string Field(std::string_view text) {
  return Shown(screen::TrimRight(text));
}

std::string CasShown(std::string_view cas) {
  return Shown(screen::TrimLeft(screen::TrimRight(cas)));
}

// A number as the screen rounds it, with a decimal point for machines.
std::string MachineNumber(double value, int decimals) {
  std::string text = screen::RealToStr(value, 1, decimals);
  std::replace(text.begin(), text.end(), ',', '.');
  return text;
}

std::string MolarMass(double value) {
  std::string text = MachineNumber(value, kChstLayout[kChstMolmasse].decimals);
  if (text.find('.') != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
  }
  return text;
}

// Field values of one substance in output order, for CSV and JSON.
struct Values {
  std::string cas, formula, molarMass, melting, boiling, density, vapour, odour, remark;
  std::string toMg, toPpm;  // empty without a molar mass
  std::vector<std::string> names;
};

Values ValuesOf(const QuerySubstance& s) {
  const ChstRecord& r = s.record;
  Values v;
  v.cas = CasShown(CasNr(r));
  v.formula = Field(Summenformel(r));
  v.molarMass = MolarMass(Molmasse(r));
  v.melting = Field(Schmelzpunkt(r));
  v.boiling = Field(Siedepunkt(r));
  v.density = Field(Dichte(r));
  v.vapour = Field(Dampfdruck(r));
  v.odour = Field(Geruchsschwelle(r));
  v.remark = Field(Bemerkung(r));
  ConversionFactors f = Factors(Molmasse(r));
  if (f.valid) {
    v.toMg = MachineNumber(f.ppmToMgPerM3, 4);
    v.toPpm = MachineNumber(f.mgPerM3ToPpm, 4);
  }
  for (const std::string& n : s.names) v.names.push_back(Field(n));
  return v;
}

// The import tool's column names, then the two factors and the names.
constexpr const char* kColumns[] = {
    "cas",           "formula",      "molar_mass",      "melting_point",
    "boiling_point", "density",      "vapour_pressure", "odour_threshold",
    "remark",        "ppm_to_mg_m3", "mg_m3_to_ppm",    "names"};
// Between the names of one substance in the CSV column "names": a character
// no chemical name holds.
constexpr const char* kNameSeparator = "|";

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string Csv(const std::vector<QuerySubstance>& found) {
  std::string out;
  for (const char* c : kColumns) out += std::string(out.empty() ? "" : ",") + c;
  out += "\n";
  for (const QuerySubstance& s : found) {
    Values v = ValuesOf(s);
    std::string names;
    for (const std::string& n : v.names) names += (names.empty() ? "" : kNameSeparator) + n;
    const std::string fields[] = {v.cas,    v.formula, v.molarMass, v.melting, v.boiling, v.density,
                                  v.vapour, v.odour,   v.remark,    v.toMg,    v.toPpm,   names};
    std::string line;
    for (const std::string& f : fields) line += (line.empty() ? "" : ",") + CsvField(f);
    out += line + "\n";
  }
  return out;
}

std::string Json(const std::vector<QuerySubstance>& found) {
  std::string out = "[";
  for (std::size_t i = 0; i < found.size(); ++i) {
    Values v = ValuesOf(found[i]);
    auto number = [](const std::string& n) { return n.empty() ? std::string("null") : n; };
    std::string names;
    for (const std::string& n : v.names) names += (names.empty() ? "" : ", ") + JsonString(n);
    out += std::string(i == 0 ? "\n" : ",\n") + "  {\"cas\": " + JsonString(v.cas) +
           ", \"formula\": " + JsonString(v.formula) + ", \"molar_mass\": " + v.molarMass +
           ", \"melting_point\": " + JsonString(v.melting) +
           ", \"boiling_point\": " + JsonString(v.boiling) +
           ", \"density\": " + JsonString(v.density) +
           ", \"vapour_pressure\": " + JsonString(v.vapour) +
           ", \"odour_threshold\": " + JsonString(v.odour) +
           ", \"remark\": " + JsonString(v.remark) + ", \"ppm_to_mg_m3\": " + number(v.toMg) +
           ", \"mg_m3_to_ppm\": " + number(v.toPpm) + ", \"names\": [" + names + "]}";
  }
  return out + (found.empty() ? "]\n" : "\n]\n");
}

// The labels of the master-data screen, in the screen's notation (decimal
// comma, the remark in one line).
std::string Text(const std::vector<QuerySubstance>& found) {
  std::string out;
  for (const QuerySubstance& s : found) {
    const ChstRecord& r = s.record;
    ConversionFactors f = Factors(Molmasse(r));
    auto factor = [&](double value) {
      return f.valid ? screen::TrimLeft(screen::RealToStr(value, 7, 4)) : std::string();
    };
    auto line = [&](const char* label, const std::string& value) {
      std::string l = std::string(label) + value;
      out += l.erase(l.find_last_not_of(' ') + 1) + "\n";
    };
    if (!out.empty()) out += "\n";
    line("CAS-Nr:                ", CasShown(CasNr(r)));
    line("Summenformel:          ", Field(Summenformel(r)));
    line("Molmasse:              ", screen::TrimLeft(screen::RealToStr(Molmasse(r), 6, 2)));
    line("Schmelzpkt. [°C]:      ", Field(Schmelzpunkt(r)));
    line("Siedepkt. [°C]:        ", Field(Siedepunkt(r)));
    line("Dichte [g/ml]:         ", Field(Dichte(r)));
    line("Dampfdruck [mbar(°C)]: ", Field(Dampfdruck(r)));
    line("Geruchsschwelle:       ",
         Field(Geruchsschwelle(r)) +
             (screen::TrimRight(Geruchsschwelle(r)).empty() ? "" : " mg/m3"));
    line("Bemerkung:             ", Field(Bemerkung(r)));
    line("ppm -> mg/m3:          ", factor(f.ppmToMgPerM3));
    line("mg/m3 -> ppm:          ", factor(f.mgPerM3ToPpm));
    const char* label = "Trivialnamen:          ";
    for (const std::string& n : s.names) {
      line(label, Field(n));
      label = "                       ";
    }
  }
  return out;
}

// A message on standard error (UTF-8, with the arguments as typed): control
// bytes written as \xNN, so that an argument cannot reach the terminal raw.
void Complain(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  std::fprintf(stderr, "vorelis: %s\n", out.c_str());
}

// Without a screen, a halt of the toolkit writes its code, message and text
// to standard error and ends with the code, as the halt screen would.
void HaltToStandardError() {
  uint16_t code = runtime::errors.ErrorCode;
  if (code == 0) return;
  std::string text;
  for (char c : runtime::errors.ErrorText) {
    if (c != '\r') text += c;
  }
  std::string head =
      "Fehler Nr. " + std::to_string(code) + " (" + runtime::ErrorMessage(code) + ")";
  std::fflush(stdout);
  std::fprintf(stderr, "vorelis: %s\n", Shown(head).c_str());
  std::size_t from = 0;
  while (from <= text.size()) {
    std::size_t lf = text.find('\n', from);
    if (lf == std::string::npos) lf = text.size();
    std::string part = text.substr(from, lf - from);
    if (!part.empty()) std::fprintf(stderr, "  %s\n", Shown(part).c_str());
    from = lf + 1;
  }
  runtime::errors.ErrorText.clear();
  platform::Halt(code);
}

QuerySubstance Load(const std::string& cas) {
  QuerySubstance s;
  s.names = NamesOf(cas, 0);
  dbf::Select(1);
  idx::FIND(cas);
  // A name whose substance has no master data shows blank master data, as
  // on the result screens.
  s.record = idx::state.Found ? data.chst : BlankChstRecord();
  if (!idx::state.Found) SetSlotText(s.record.bytes, ChstRecord::kCasNr, cas);
  return s;
}

// The arguments checked before the database is opened: the CAS number,
// fragments or formula as the search takes them, or a message and the
// status for standard error.
struct Prepared {
  std::string cas;
  std::string fragments[3];
  std::string formula;
  std::string problem;  // UTF-8
};

std::string Quoted(const std::string& argument) {
  return "'" + argument + "'";
}

Prepared Prepare(const CommandLine& line) {
  Prepared p;
  switch (line.command) {
    case Command::kCas: {
      chemistry::Reading cas = chemistry::CasShape(line.arguments[0]);
      if (!cas.problem.empty()) {
        p.problem = "CAS number " + Quoted(line.arguments[0]) + " " + cas.problem;
      } else if (!chemistry::CasCheckDigit(cas.stored)) {
        p.problem = platform::Utf8FromCp437(cp437("CAS - Nummer ist fehlerhaft"));
      } else {
        p.cas = cas.stored;
      }
      break;
    }
    case Command::kName:
      for (std::size_t i = 0; i < line.arguments.size(); ++i) {
        bool ok = true, valid = true;
        std::string typed = platform::Cp437FromUtf8(line.arguments[i], &ok, &valid);
        if (!valid || !ok) {
          p.problem = "fragment " + Quoted(line.arguments[i]) +
                      " has characters without a code-page-437 form";
        } else if (typed.size() > kFragmentWidth) {
          p.problem = "fragment " + Quoted(line.arguments[i]) + " is longer than 20 characters";
        }
        if (!p.problem.empty()) break;
        p.fragments[i] = NormaliseFragment(typed + std::string(kFragmentWidth - typed.size(), ' '));
      }
      if (p.problem.empty() && p.fragments[0].empty())
        p.problem = platform::Utf8FromCp437(cp437("Kein erstes Suchkriterium eingegeben"));
      break;
    case Command::kFormula: {
      chemistry::Reading formula = chemistry::StoredFormula(line.arguments[0]);
      if (!formula.problem.empty()) {
        p.problem = "formula " + Quoted(line.arguments[0]) + ": " + formula.problem;
      } else {
        p.formula = formula.stored;
      }
      break;
    }
    default:
      break;
  }
  return p;
}

}  // namespace

std::string FormatSubstances(const std::vector<QuerySubstance>& found, OutputFormat format) {
  switch (format) {
    case OutputFormat::kCsv:
      return Csv(found);
    case OutputFormat::kJson:
      return Json(found);
    case OutputFormat::kText:
      break;
  }
  return Text(found);
}

int RunQuery(const CommandLine& line) {
  Prepared p = Prepare(line);
  if (!p.problem.empty()) {
    Complain(p.problem);
    return kUsageStatus;
  }
  runtime::errors.ErrorProc = HaltToStandardError;
  DatabaseInit();

  std::vector<std::string> cas;
  switch (line.command) {
    case Command::kCas:
      dbf::Select(1);
      idx::FIND(p.cas);
      if (idx::state.Found) cas.push_back(p.cas);
      break;
    case Command::kName:
      cas = FragmentPass(p.fragments[0], p.fragments[1], p.fragments[2], !line.reduced, line.limit)
                .cas;
      break;
    case Command::kFormula:
      // A formula longer than the stored field is in no record.
      if (p.formula.size() <= kFormulaWidth)
        cas = FormulaPass(p.formula + std::string(kFormulaWidth - p.formula.size(), ' '), 0).cas;
      break;
    default:
      break;
  }
  std::vector<QuerySubstance> found;
  for (const std::string& c : cas) found.push_back(Load(c));
  std::string out = FormatSubstances(found, line.format);
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
    Complain("write error on standard output");
    return kWriteFault;
  }
  return found.empty() ? 1 : 0;
}

}  // namespace app
