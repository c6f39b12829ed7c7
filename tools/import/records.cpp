#include <algorithm>
#include <cstdio>
#include <cstring>

#include "import.h"
#include "text.h"

namespace importer {

namespace {

using dbtools::ShowUtf8;
using dbtools::Trim;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::size_t FieldCount(const CsvRow& row) {
  return std::max(row.field_count, row.fields.size());
}

// Molar mass as "46.07" or "46,07": thousandths, rounded half up.
bool ParseMass(const std::string& text, long long& thousandths, std::string& why) {
  const std::string shown = "molar mass '" + ShowUtf8(text) + "'";
  std::size_t i = 0;
  long long whole = 0;
  int whole_digits = 0;
  while (i < text.size() && IsDigit(text[i])) {
    if (++whole_digits > 6) {
      why = shown + " is too large for the field (at most 999999.999)";
      return false;
    }
    whole = whole * 10 + (text[i++] - '0');
  }
  long long frac = 0;
  int frac_digits = 0;
  bool round_up = false;
  if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
    ++i;
    while (i < text.size() && IsDigit(text[i])) {
      if (frac_digits < kMassDecimals) {
        frac = frac * 10 + (text[i] - '0');
      } else if (frac_digits == kMassDecimals) {
        round_up = text[i] >= '5';
      }
      ++frac_digits;
      ++i;
    }
    if (frac_digits == 0) whole_digits = 0;
  }
  if (i != text.size() || whole_digits == 0) {
    why = shown + " is not a number like 46.07";
    return false;
  }
  for (int k = std::min(frac_digits, kMassDecimals); k < kMassDecimals; ++k) frac *= 10;
  thousandths = whole * 1000 + frac + (round_up ? 1 : 0);
  if (thousandths > 999999999) {
    why = shown + " is too large for the field (at most 999999.999)";
    return false;
  }
  if (thousandths == 0) {
    why = "molar mass must be above 0 (leave the field empty when it is not known)";
    return false;
  }
  return true;
}

// Puts a text into field k of a stored record, padded with blanks.
template <std::size_t N>
void Store(std::array<char, N>& bytes, std::span<const app::FieldLayout> layout, std::size_t k,
           std::string_view value) {
  std::size_t at = app::FileFieldOffset(layout, k);
  std::memcpy(bytes.data() + at, value.data(), value.size());
}

void Report(Builder& b, const std::string& file, int line, std::string message) {
  b.any_problem = true;
  b.report(Problem{file, line, std::move(message)});
}

// A text field in CP437 that fits its width.
bool TextField(Builder& b, const std::string& file, int line, const char* what,
               const std::string& value, int width, std::string& out) {
  std::string why;
  if (!dbtools::ToCp437(Trim(value), out, why)) {
    Report(b, file, line, std::string(what) + ": " + why);
    return false;
  }
  if (static_cast<int>(out.size()) > width) {
    Report(b, file, line,
           std::string(what) + " is " + std::to_string(out.size()) +
               " characters long; the field holds " + std::to_string(width));
    return false;
  }
  return true;
}

// The formula of a row in the stored form, whatever order and spacing the
// file gives it; counted when that changes it.
bool StoredFormula(Builder& b, const std::string& file, int line, const std::string& value,
                   std::string& out) {
  std::string typed = Trim(value);
  out.clear();
  if (typed.empty()) return true;
  const std::string shown = "formula '" + ShowUtf8(typed) + "'";
  chemistry::Reading r = chemistry::StoredFormula(typed);
  if (!r.problem.empty()) {
    Report(b, file, line, shown + ": " + r.problem);
    return false;
  }
  if (r.stored.size() > static_cast<std::size_t>(kFormulaWidth)) {
    Report(b, file, line,
           shown + " is " + std::to_string(r.stored.size()) + " characters long as stored ('" +
               r.stored + "'); the field holds " + std::to_string(kFormulaWidth));
    return false;
  }
  if (r.stored != typed) ++b.reordered;
  out = std::move(r.stored);
  return true;
}

bool CheckHeader(Builder& b, const std::string& file, const CsvRow& row,
                 const std::vector<std::string>& columns) {
  bool same = FieldCount(row) == columns.size();
  for (std::size_t k = 0; same && k < columns.size(); ++k)
    same = Lower(Trim(row.fields[k])) == columns[k];
  if (!same) {
    Report(b, file, row.line, "the header must be " + dbtools::HeaderRow(columns));
  }
  return same;
}

bool CheckFieldCount(Builder& b, const std::string& file, const CsvRow& row, std::size_t count) {
  if (FieldCount(row) == count) return true;
  Report(b, file, row.line,
         "expected " + std::to_string(count) + " fields, found " + std::to_string(FieldCount(row)));
  return false;
}

void AddSubstance(Builder& b, const CsvRow& row) {
  const std::string& file = b.substances_file;
  if (!CheckFieldCount(b, file, row, kSubstanceColumns.size())) return;
  const auto& f = row.fields;
  SubstanceRecord s;
  s.bytes.fill(' ');
  s.line = row.line;
  std::string why;
  std::string cas = CasForm(f[0], why);
  bool ok = !cas.empty();
  if (!ok) Report(b, file, row.line, why);
  using namespace app;
  std::string text;
  if (StoredFormula(b, file, row.line, f[1], text))
    Store(s.bytes, kChstLayout, kChstSummenformel, text);
  else
    ok = false;
  std::string mass = Trim(f[2]);
  long long thousandths = 0;
  if (!mass.empty()) {
    if (ParseMass(mass, thousandths, why)) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%*lld.%03lld", kMassWidth - 1 - kMassDecimals,
                    thousandths / 1000, thousandths % 1000);
      Store(s.bytes, kChstLayout, kChstMolmasse, buf);
    } else {
      Report(b, file, row.line, why);
      ok = false;
    }
  }
  struct Text {
    std::size_t column;
    const char* what;
    ChstField field;
  };
  static constexpr Text kTexts[] = {{3, "melting point", kChstSchmelzpunkt},
                                    {4, "boiling point", kChstSiedepunkt},
                                    {5, "density", kChstDichte},
                                    {6, "vapour pressure", kChstDampfdruck},
                                    {7, "odour threshold", kChstGeruchsschwelle},
                                    {8, "remark", kChstBemerkung}};
  for (const Text& t : kTexts) {
    if (TextField(b, file, row.line, t.what, f[t.column], kChstLayout[t.field].width, text))
      Store(s.bytes, kChstLayout, t.field, text);
    else
      ok = false;
  }
  if (cas.empty()) return;
  auto [it, fresh] = b.substance_line.emplace(dbtools::CasNumber(cas), row.line);
  if (!fresh) {
    Report(b, file, row.line,
           "duplicate substance " + Trim(cas) + " (first given on line " +
               std::to_string(it->second) + ")");
    return;
  }
  Store(s.bytes, kChstLayout, kChstCasNr, cas);
  if (ok) b.db.substances.push_back(s);
}

void AddName(Builder& b, const CsvRow& row) {
  const std::string& file = b.names_file;
  if (!CheckFieldCount(b, file, row, kNameColumns.size())) return;
  NameRecord n;
  n.bytes.fill(' ');
  n.line = row.line;
  std::string why;
  std::string cas = CasForm(row.fields[0], why);
  bool ok = !cas.empty();
  if (!ok) Report(b, file, row.line, why);
  std::string name;
  if (TextField(b, file, row.line, "name", row.fields[1], kNameWidth, name)) {
    if (name.empty()) {
      Report(b, file, row.line, "the name is empty");
      ok = false;
    } else if (name.find('|') != std::string::npos) {
      Report(b, file, row.line,
             "the name holds '|', which separates the names in the output of a query");
      ok = false;
    }
  } else {
    ok = false;
  }
  if (cas.empty()) return;
  if (b.substances_ok &&
      !std::binary_search(b.known_cas.begin(), b.known_cas.end(), dbtools::CasNumber(cas))) {
    Report(b, file, row.line,
           "name for the unknown CAS number " + Trim(cas) + " (not in " + b.substances_file + ")");
    return;
  }
  if (!ok) return;
  Store(n.bytes, app::kChtrLayout, app::kChtrCasNr, cas);
  Store(n.bytes, app::kChtrLayout, app::kChtrName, name);
  b.db.names.push_back(n);
}

// The checks across the names of one substance: a name given twice, more
// names than the program shows. names[from, to) share a CAS number and are
// in line order.
void CheckNamesOf(Builder& b, std::size_t from, std::size_t to, std::vector<Problem>& found) {
  const auto& names = b.db.names;
  std::vector<std::size_t> order(to - from);
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = from + k;
  std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
    int c = names[x].name().compare(names[y].name());
    return c != 0 ? c < 0 : names[x].line < names[y].line;
  });
  std::vector<int32_t> first_line(to - from, 0);  // of the earlier row with the same name
  for (std::size_t k = 1; k < order.size(); ++k)
    if (names[order[k]].name() == names[order[k - 1]].name())
      first_line[order[k] - from] = first_line[order[k - 1] - from]
                                        ? first_line[order[k - 1] - from]
                                        : names[order[k - 1]].line;
  int distinct = 0;
  for (std::size_t k = from; k < to; ++k) {
    if (first_line[k - from]) {
      found.push_back({b.names_file, names[k].line,
                       "the same name is given twice for " + Trim(names[k].cas()) +
                           " (first on line " + std::to_string(first_line[k - from]) + ")"});
      continue;
    }
    if (++distinct == kMaxNamesPerSubstance + 1)
      found.push_back({b.names_file, names[k].line,
                       "more than " + std::to_string(kMaxNamesPerSubstance) + " names for " +
                           Trim(names[k].cas())});
  }
}

}  // namespace

void StartBuilder(Builder& b, std::string substances_file, std::string names_file,
                  std::function<void(const Problem&)> report) {
  b = Builder{};
  b.substances_file = std::move(substances_file);
  b.names_file = std::move(names_file);
  b.report = std::move(report);
}

void AddRow(Builder& b, const CsvRow& row) {
  const bool names = b.stage == 1;
  if (!b.header_seen) {
    b.header_seen = true;
    b.header_ok = CheckHeader(b, names ? b.names_file : b.substances_file, row,
                              names ? kNameColumns : kSubstanceColumns);
    if (!names) b.substances_ok = b.header_ok;
    return;
  }
  if (!b.header_ok) return;
  if (names)
    AddName(b, row);
  else
    AddSubstance(b, row);
}

void AddProblem(Builder& b, int line, std::string message) {
  Report(b, b.stage == 1 ? b.names_file : b.substances_file, line, std::move(message));
}

void EndTable(Builder& b) {
  const bool names = b.stage == 1;
  if (!b.header_seen) {
    Report(b, names ? b.names_file : b.substances_file, 0,
           "the file is empty; the first line must be the header " +
               dbtools::HeaderRow(names ? kNameColumns : kSubstanceColumns));
  }
  if (!names) {
    // Blanks sort before digits, so the order of the 11-character forms is
    // the numeric order of the CAS numbers.
    std::sort(b.db.substances.begin(), b.db.substances.end(),
              [](const SubstanceRecord& x, const SubstanceRecord& y) { return x.cas() < y.cas(); });
    b.known_cas.reserve(b.substance_line.size());
    for (const auto& entry : b.substance_line) b.known_cas.push_back(entry.first);
    std::sort(b.known_cas.begin(), b.known_cas.end());
    b.substance_line = {};
  } else {
    std::sort(b.db.names.begin(), b.db.names.end(), [](const NameRecord& x, const NameRecord& y) {
      int c = x.cas().compare(y.cas());
      return c != 0 ? c < 0 : x.line < y.line;
    });
    std::vector<Problem> found;
    for (std::size_t from = 0, to; from < b.db.names.size(); from = to) {
      to = from + 1;
      while (to < b.db.names.size() && b.db.names[to].cas() == b.db.names[from].cas()) ++to;
      CheckNamesOf(b, from, to, found);
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const Problem& x, const Problem& y) { return x.line < y.line; });
    for (Problem& p : found) Report(b, p.file, p.line, std::move(p.message));
    b.known_cas = {};
  }
  b.stage++;
  b.header_seen = b.header_ok = false;
}

Database BuildDatabase(const std::string& substances_file, const std::vector<CsvRow>& substances,
                       const std::string& names_file, const std::vector<CsvRow>& names,
                       std::vector<Problem>& problems) {
  Builder b;
  StartBuilder(b, substances_file, names_file, [&](const Problem& p) { problems.push_back(p); });
  for (const CsvRow& row : substances) AddRow(b, row);
  EndTable(b);
  for (const CsvRow& row : names) AddRow(b, row);
  EndTable(b);
  return std::move(b.db);
}

bool ParseCsv(const std::string& text, std::vector<CsvRow>& rows, Problem& problem) {
  dbtools::CsvReader reader = dbtools::CsvFromText(text);
  bool ok = true;
  CsvRow row;
  int line = 0;
  std::string message;
  for (dbtools::CsvStep step;
       (step = dbtools::NextCsvRow(reader, row, line, message)) != dbtools::CsvStep::kEnd;) {
    if (step == dbtools::CsvStep::kRow) {
      rows.push_back(row);
    } else if (ok) {
      ok = false;
      problem.line = line;
      problem.message = message;
    }
  }
  return ok;
}

}  // namespace importer
