#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <string_view>

#include "import.h"
#include "platform/cp437.h"

namespace importer {

const std::vector<std::string> kSubstanceColumns = {
    "cas",     "formula",         "molar_mass",      "melting_point", "boiling_point",
    "density", "vapour_pressure", "odour_threshold", "remark"};
const std::vector<std::string> kNameColumns = {"cas", "name"};

namespace {

constexpr std::array<std::string_view, 118> kElements = {
    "H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na", "Mg", "Al", "Si", "P",
    "S",  "Cl", "Ar", "K",  "Ca", "Sc", "Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn",
    "Ga", "Ge", "As", "Se", "Br", "Kr", "Rb", "Sr", "Y",  "Zr", "Nb", "Mo", "Tc", "Ru", "Rh",
    "Pd", "Ag", "Cd", "In", "Sn", "Sb", "Te", "I",  "Xe", "Cs", "Ba", "La", "Ce", "Pr", "Nd",
    "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu", "Hf", "Ta", "W",  "Re",
    "Os", "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po", "At", "Rn", "Fr", "Ra", "Ac", "Th",
    "Pa", "U",  "Np", "Pu", "Am", "Cm", "Bk", "Cf", "Es", "Fm", "Md", "No", "Lr", "Rf", "Db",
    "Sg", "Bh", "Hs", "Mt", "Ds", "Rg", "Cn", "Nh", "Fl", "Mc", "Lv", "Ts", "Og"};

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

std::string Trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  std::size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// UTF-8 field text to CP437. Line breaks inside a quoted field become one
// blank, so that a long remark may be wrapped in the CSV file.
bool ToCp437(const std::string& utf8, std::string& out, std::string& why) {
  out.clear();
  std::size_t i = 0;
  while (i < utf8.size()) {
    std::size_t start = i;
    char32_t cp = platform::DecodeUtf8(utf8, i);
    if (cp == platform::kInvalidUtf8) {
      why = "the text is not valid UTF-8";
      return false;
    }
    if (cp == '\n') {
      out += ' ';
      continue;
    }
    if (cp < 0x20 || cp == 0x7F) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "control character U+%04X is not allowed in a field",
                    static_cast<unsigned>(cp));
      why = buf;
      return false;
    }
    int code = platform::UnicodeToCp437(cp);
    if (code < 0) {
      char buf[96];
      std::snprintf(buf, sizeof buf, "character '%s' (U+%04X) has no code-page-437 form",
                    utf8.substr(start, i - start).c_str(), static_cast<unsigned>(cp));
      why = buf;
      return false;
    }
    out += static_cast<char>(code);
  }
  return true;
}

// Molar mass as "46.07" or "46,07": thousandths, rounded half up.
bool ParseMass(const std::string& text, long long& thousandths, std::string& why) {
  std::size_t i = 0;
  long long whole = 0;
  int whole_digits = 0;
  while (i < text.size() && IsDigit(text[i])) {
    if (++whole_digits > 6) {
      why = "molar mass '" + text + "' is too large for the field (at most 999999.999)";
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
    why = "molar mass '" + text + "' is not a number like 46.07";
    return false;
  }
  for (int k = std::min(frac_digits, kMassDecimals); k < kMassDecimals; ++k) frac *= 10;
  thousandths = whole * 1000 + frac + (round_up ? 1 : 0);
  if (thousandths > 999999999) {
    why = "molar mass '" + text + "' is too large for the field (at most 999999.999)";
    return false;
  }
  if (thousandths == 0) {
    why = "molar mass must be above 0 (leave the field empty when it is not known)";
    return false;
  }
  return true;
}

// Weighted digit sum of the 11-character form: the weights count up from
// the digit left of the check digit; blanks count 0.
int CasSum(const std::string& cas11) {
  static constexpr int kWeights[9] = {8, 7, 6, 5, 4, 3, 0, 2, 1};
  int sum = 0;
  for (int k = 0; k < 9; ++k)
    if (IsDigit(cas11[k])) sum += kWeights[k] * (cas11[k] - '0');
  return sum;
}

}  // namespace

bool CasCheckDigit(const std::string& cas11) {
  return cas11.size() == 11 && cas11[10] == static_cast<char>('0' + CasSum(cas11) % 10);
}

std::string CasForm(const std::string& typed, std::string& why) {
  std::string t = Trim(typed);
  std::size_t h1 = t.find('-');
  std::size_t h2 = h1 == std::string::npos ? h1 : t.find('-', h1 + 1);
  bool ok = h1 != std::string::npos && h2 != std::string::npos && h1 >= 1 && h2 == h1 + 3 &&
            t.size() == h2 + 2 && t[0] != '0';
  for (std::size_t k = 0; ok && k < t.size(); ++k)
    if (k != h1 && k != h2 && !IsDigit(t[k])) ok = false;
  if (!ok) {
    why = "CAS number '" + t + "' is malformed (expected digits-two digits-check digit, " +
          "like 64-17-5, without leading zeros)";
    return {};
  }
  if (h1 > 6) {
    why = "CAS number '" + t + "' has more than 6 digits before the first hyphen";
    return {};
  }
  std::string cas = std::string(6 - h1, ' ') + t;
  if (!CasCheckDigit(cas)) {
    why = "CAS number '" + t + "' has a wrong check digit (expected " +
          std::to_string(CasSum(cas) % 10) + ")";
    return {};
  }
  return cas;
}

std::string FormulaProblem(const std::string& f) {
  if (f.empty()) return {};
  struct Part {
    std::string symbol;
    std::string count;
  };
  std::vector<Part> parts;
  std::size_t i = 0;
  const std::string quoted = "formula '" + f + "'";
  while (true) {
    if (i >= f.size() || !(f[i] >= 'A' && f[i] <= 'Z'))
      return quoted + ": each element symbol begins with a capital letter, single blanks " +
             "between the elements";
    Part p;
    p.symbol += f[i++];
    while (i < f.size() && f[i] >= 'a' && f[i] <= 'z') p.symbol += f[i++];
    while (i < f.size() && IsDigit(f[i])) p.count += f[i++];
    if (std::find(kElements.begin(), kElements.end(), p.symbol) == kElements.end())
      return quoted + ": '" + p.symbol + "' is not an element symbol";
    if (!p.count.empty() && (p.count[0] == '0' || p.count == "1"))
      return quoted + ": count '" + p.count + "' of " + p.symbol +
             " (a count of 1 is left out, and counts have no leading zero)";
    for (const Part& q : parts)
      if (q.symbol == p.symbol) return quoted + ": " + p.symbol + " appears twice";
    parts.push_back(p);
    if (i == f.size()) break;
    if (f[i] != ' ') return quoted + ": the elements are separated by single blanks (like C2 H6 O)";
    ++i;
  }
  // Hill order: carbon, hydrogen, then alphabetical; without carbon all alphabetical.
  std::vector<Part> hill = parts;
  bool carbon =
      std::any_of(parts.begin(), parts.end(), [](const Part& p) { return p.symbol == "C"; });
  auto rank = [&](const Part& p) {
    if (carbon && p.symbol == "C") return 0;
    if (carbon && p.symbol == "H") return 1;
    return 2;
  };
  std::sort(hill.begin(), hill.end(), [&](const Part& a, const Part& b) {
    if (rank(a) != rank(b)) return rank(a) < rank(b);
    return a.symbol < b.symbol;
  });
  std::string expected;
  for (const Part& p : hill) expected += (expected.empty() ? "" : " ") + p.symbol + p.count;
  if (expected != f) return quoted + " is not in Hill order (write '" + expected + "')";
  return {};
}

Database BuildDatabase(const std::string& substances_file, const std::vector<CsvRow>& substances,
                       const std::string& names_file, const std::vector<CsvRow>& names,
                       std::vector<Problem>& problems) {
  Database db;
  auto report = [&](const std::string& file, int line, std::string message) {
    problems.push_back({file, line, std::move(message)});
  };
  auto check_header = [&](const std::string& file, const std::vector<CsvRow>& rows,
                          const std::vector<std::string>& columns) {
    std::string wanted;
    for (const auto& c : columns) wanted += (wanted.empty() ? "" : ",") + c;
    if (rows.empty()) {
      report(file, 0, "the file is empty; the first line must be the header " + wanted);
      return false;
    }
    bool same = rows[0].fields.size() == columns.size();
    for (std::size_t k = 0; same && k < columns.size(); ++k)
      same = Lower(Trim(rows[0].fields[k])) == columns[k];
    if (!same) report(file, rows[0].line, "the header must be " + wanted);
    return same;
  };

  // A text field in CP437 that fits its width.
  auto text_field = [&](const std::string& file, int line, const char* what,
                        const std::string& value, int width, std::string& out) {
    std::string why;
    if (!ToCp437(Trim(value), out, why)) {
      report(file, line, std::string(what) + ": " + why);
      return false;
    }
    if (static_cast<int>(out.size()) > width) {
      report(file, line,
             std::string(what) + " is " + std::to_string(out.size()) +
                 " characters long; the field holds " + std::to_string(width));
      return false;
    }
    return true;
  };
  auto field_count = [&](const std::string& file, const CsvRow& row, std::size_t count) {
    if (row.fields.size() == count) return true;
    report(file, row.line,
           "expected " + std::to_string(count) + " fields, found " +
               std::to_string(row.fields.size()));
    return false;
  };

  std::map<std::string, int> substance_line;  // CAS form -> line of its row
  if (check_header(substances_file, substances, kSubstanceColumns)) {
    for (std::size_t r = 1; r < substances.size(); ++r) {
      const CsvRow& row = substances[r];
      if (!field_count(substances_file, row, kSubstanceColumns.size())) continue;
      const auto& f = row.fields;
      Substance s;
      s.line = row.line;
      std::string why;
      s.cas = CasForm(f[0], why);
      bool ok = !s.cas.empty();
      if (!ok) report(substances_file, row.line, why);
      ok &= text_field(substances_file, row.line, "formula", f[1], kFormulaWidth, s.formula);
      if (ok) {
        std::string problem = FormulaProblem(s.formula);
        if (!problem.empty()) {
          report(substances_file, row.line, problem);
          ok = false;
        }
      }
      std::string mass = Trim(f[2]);
      if (!mass.empty()) {
        if (ParseMass(mass, s.mass_thousandths, why)) {
          s.has_mass = true;
        } else {
          report(substances_file, row.line, why);
          ok = false;
        }
      }
      ok &= text_field(substances_file, row.line, "melting point", f[3], kMeltingWidth, s.melting);
      ok &= text_field(substances_file, row.line, "boiling point", f[4], kBoilingWidth, s.boiling);
      ok &= text_field(substances_file, row.line, "density", f[5], kDensityWidth, s.density);
      ok &= text_field(substances_file, row.line, "vapour pressure", f[6], kVapourWidth, s.vapour);
      ok &= text_field(substances_file, row.line, "odour threshold", f[7], kOdourWidth, s.odour);
      ok &= text_field(substances_file, row.line, "remark", f[8], kRemarkWidth, s.remark);
      if (s.cas.empty()) continue;
      auto [it, fresh] = substance_line.emplace(s.cas, row.line);
      if (!fresh) {
        report(substances_file, row.line,
               "duplicate substance " + Trim(s.cas) + " (first given on line " +
                   std::to_string(it->second) + ")");
        continue;
      }
      if (ok) db.substances.push_back(std::move(s));
    }
  }

  std::map<std::string, int> name_count;
  std::map<std::pair<std::string, std::string>, int> name_line;
  if (check_header(names_file, names, kNameColumns)) {
    for (std::size_t r = 1; r < names.size(); ++r) {
      const CsvRow& row = names[r];
      if (!field_count(names_file, row, kNameColumns.size())) continue;
      Name n;
      n.line = row.line;
      std::string why;
      n.cas = CasForm(row.fields[0], why);
      bool ok = !n.cas.empty();
      if (!ok) report(names_file, row.line, why);
      ok &= text_field(names_file, row.line, "name", row.fields[1], kNameWidth, n.name);
      if (ok && n.name.empty()) {
        report(names_file, row.line, "the name is empty");
        ok = false;
      }
      if (n.cas.empty()) continue;
      if (!substance_line.count(n.cas)) {
        report(
            names_file, row.line,
            "name for the unknown CAS number " + Trim(n.cas) + " (not in " + substances_file + ")");
        continue;
      }
      if (!ok) continue;
      auto [it, fresh] = name_line.emplace(std::make_pair(n.cas, n.name), row.line);
      if (!fresh) {
        report(names_file, row.line,
               "the same name is given twice for " + Trim(n.cas) + " (first on line " +
                   std::to_string(it->second) + ")");
        continue;
      }
      if (++name_count[n.cas] == kMaxNamesPerSubstance + 1)
        report(names_file, row.line,
               "more than " + std::to_string(kMaxNamesPerSubstance) + " names for " + Trim(n.cas));
      db.names.push_back(std::move(n));
    }
  }

  // Blanks sort before digits, so the order of the 11-character forms is the
  // numeric order of the CAS numbers.
  std::sort(db.substances.begin(), db.substances.end(),
            [](const Substance& a, const Substance& b) { return a.cas < b.cas; });
  std::stable_sort(db.names.begin(), db.names.end(),
                   [](const Name& a, const Name& b) { return a.cas < b.cas; });
  return db;
}

}  // namespace importer
