#include "chemistry.h"

#include "text.h"

namespace dbtools {

std::string CasForm(std::string_view typed, std::string& why) {
  chemistry::Reading r = chemistry::CasForm(typed);
  if (r.problem.empty()) return r.stored;
  why = "CAS number '" + ShowUtf8(Trim(typed)) + "' " + r.problem;
  return {};
}

std::string StoredCasProblem(std::string_view cas) {
  std::size_t first = cas.find_first_not_of(' ');
  bool form = cas.size() == kCasWidth && first < 6 && cas[first] != '0' && cas[6] == '-' &&
              cas[9] == '-' && cas.find_first_not_of("0123456789", first) == 6 &&
              cas.find_first_not_of("0123456789", 7) == 9 &&
              cas.find_first_not_of("0123456789", 10) == std::string_view::npos;
  if (form && CasCheckDigit(cas)) return {};
  // The message is made only for a number that has a problem: the check of
  // a large file passes here once per record.
  const std::string shown = "CAS number '" + ShowCp437(cas) + "'";
  if (form)
    return shown + " has a wrong check digit (expected " + chemistry::ExpectedCheckDigit(cas) + ")";
  std::string t = Trim(cas);
  if (cas.size() == kCasWidth && cas.back() == ' ' && t.find('-') != std::string::npos &&
      chemistry::CasForm(t).stored == std::string(kCasWidth - t.size(), ' ') + t)
    return shown + " is not right-aligned in the 11-character form";
  return shown + " is not in the 11-character form (like '    64-17-5')";
}

std::string FormulaProblem(std::string_view formula) {
  std::string problem = chemistry::FormulaProblem(formula);
  if (problem.empty()) return {};
  return "formula '" + ShowCp437(formula) + "': " + problem;
}

}  // namespace dbtools
