/*
 * Reads typed CAS numbers into the 11-character form and tests their check digit. CasForm takes
 * the shape from CasShape and then asks CasCheckDigit, which compares the last character with the
 * digit ExpectedCheckDigit derives from CasSum.
 */
#include "chemistry/chemistry.h"

namespace chemistry {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool AllDigits(std::string_view s) {
  for (char c : s)
    if (!IsDigit(c)) return false;
  return true;
}

// Weighted digit sum of the 11-character form: the weights count up from
// the digit left of the check digit; blanks count 0.
int CasSum(std::string_view cas11) {
  // The 0 stands at the hyphen. For "    64-17-5" the sum is 6*4 + 4*3 + 1*2 + 7*1 = 45, which
  // asks for check digit 5.
  static constexpr int kWeights[9] = {8, 7, 6, 5, 4, 3, 0, 2, 1};
  int sum = 0;
  for (std::size_t k = 0; k < 9 && k < cas11.size(); ++k)
    if (IsDigit(cas11[k])) sum += kWeights[k] * (cas11[k] - '0');
  return sum;
}

Reading Problem(std::string problem) {
  return Reading{{}, std::move(problem)};
}

}  // namespace

Reading CasShape(std::string_view typed) {
  std::size_t from = typed.find_first_not_of(" \t");
  if (from == std::string_view::npos) return Problem("is empty");
  std::string_view t = typed.substr(from, typed.find_last_not_of(" \t") + 1 - from);
  std::string_view first, middle, check;
  if (t.find('-') == std::string_view::npos) {
    if (t.size() >= 4 && AllDigits(t)) {
      first = t.substr(0, t.size() - 3);
      middle = t.substr(t.size() - 3, 2);
      check = t.substr(t.size() - 1);
    }
  } else if (t.size() >= 6 && t[t.size() - 2] == '-' && t[t.size() - 5] == '-') {
    first = t.substr(0, t.size() - 5);
    middle = t.substr(t.size() - 4, 2);
    check = t.substr(t.size() - 1);
  }
  // A text that fits neither form leaves first empty, which AllDigits alone would accept.
  if (first.empty() || !AllDigits(first) || !AllDigits(middle) || !AllDigits(check))
    return Problem(
        "is malformed (expected digits, two digits and the check digit, like 64-17-5 or 64175)");
  // For a part of zeros only the search gives npos; the minimum turns that into the whole length,
  // and the empty rest is refused next.
  first.remove_prefix(std::min(first.find_first_not_of('0'), first.size()));
  if (first.empty()) return Problem("is malformed (its first part is 0)");
  // Tested after the zeros are dropped; a longer part would make 6 - first.size() wrap around
  // below.
  if (first.size() > 6) return Problem("has more than 6 digits before the middle part");
  std::string cas(6 - first.size(), ' ');
  cas += first;
  cas += '-';
  cas += middle;
  cas += '-';
  cas += check;
  return Reading{cas, {}};
}

Reading CasForm(std::string_view typed) {
  Reading r = CasShape(typed);
  if (!r.problem.empty() || CasCheckDigit(r.stored)) return r;
  return Problem(std::string("has a wrong check digit (expected ") + ExpectedCheckDigit(r.stored) +
                 ")");
}

char ExpectedCheckDigit(std::string_view cas11) {
  return static_cast<char>('0' + CasSum(cas11) % 10);
}

bool CasCheckDigit(std::string_view cas11) {
  return cas11.size() >= static_cast<std::size_t>(kCasWidth) &&
         cas11[kCasWidth - 1] == ExpectedCheckDigit(cas11);
}

long long CasNumber(std::string_view cas11) {
  // Blanks and hyphens are skipped and the check digit is included: "    64-17-5" gives 64175.
  long long n = 0;
  for (char c : cas11)
    if (IsDigit(c)) n = n * 10 + (c - '0');
  return n;
}

}  // namespace chemistry
