#include "chemistry.h"

#include <algorithm>
#include <array>
#include <vector>

#include "text.h"

namespace dbtools {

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

// Weighted digit sum of the 11-character form: the weights count up from
// the digit left of the check digit; blanks count 0.
int CasSum(std::string_view cas11) {
  static constexpr int kWeights[9] = {8, 7, 6, 5, 4, 3, 0, 2, 1};
  int sum = 0;
  for (int k = 0; k < 9; ++k)
    if (IsDigit(cas11[k])) sum += kWeights[k] * (cas11[k] - '0');
  return sum;
}

}  // namespace

bool CasCheckDigit(std::string_view cas11) {
  return cas11.size() == kCasWidth && cas11[10] == static_cast<char>('0' + CasSum(cas11) % 10);
}

std::string CasForm(std::string_view typed, std::string& why) {
  std::string t = Trim(typed);
  std::size_t h1 = t.find('-');
  std::size_t h2 = h1 == std::string::npos ? h1 : t.find('-', h1 + 1);
  bool ok = h1 != std::string::npos && h2 != std::string::npos && h1 >= 1 && h2 == h1 + 3 &&
            t.size() == h2 + 2 && t[0] != '0';
  for (std::size_t k = 0; ok && k < t.size(); ++k)
    if (k != h1 && k != h2 && !IsDigit(t[k])) ok = false;
  if (!ok) {
    why = "CAS number '" + ShowUtf8(t) +
          "' is malformed (expected digits-two digits-check digit, " +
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

std::string StoredCasProblem(std::string_view cas) {
  std::size_t first = cas.find_first_not_of(' ');
  bool form =
      cas.size() == kCasWidth && first < 6 && cas[first] != '0' && cas[6] == '-' && cas[9] == '-';
  for (std::size_t k = first; form && k < kCasWidth; ++k)
    if (k != 6 && k != 9 && !IsDigit(cas[k])) form = false;
  if (form && CasCheckDigit(cas)) return {};
  // The message is made only for a number that has a problem: the check of
  // a large file passes here once per record.
  const std::string shown = "CAS number '" + ShowCp437(cas) + "'";
  if (form)
    return shown + " has a wrong check digit (expected " + std::to_string(CasSum(cas) % 10) + ")";
  std::string why;
  if (cas.size() == kCasWidth && cas.back() == ' ' && !CasForm(Trim(cas), why).empty())
    return shown + " is not right-aligned in the 11-character form";
  return shown + " is not in the 11-character form (like '    64-17-5')";
}

long long CasNumber(std::string_view cas11) {
  long long n = 0;
  for (char c : cas11)
    if (IsDigit(c)) n = n * 10 + (c - '0');
  return n;
}

std::string FormulaProblem(std::string_view f) {
  if (f.empty()) return {};
  struct Part {
    std::string symbol;
    std::string count;
  };
  std::vector<Part> parts;
  std::size_t i = 0;
  const std::string quoted = "formula '" + ShowCp437(f) + "'";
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

}  // namespace dbtools
