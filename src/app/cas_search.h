// F2 of the main menu: one substance by its CAS number. The entry of a CAS
// number and the test of its check digit serve the update form as well.
#pragma once

#include <string>
#include <string_view>

namespace app {

struct CasEntry {
  std::string cas;       // the 11-character form
  bool aborted = false;  // the form was left with Esc or ^Q
};

// The two fields "999999" and "-99-9" after "CAS - Nummer :" on the row.
CasEntry ReadCasNumber(int row);
// The registry's rule: the weighted sum of the digits left of the check
// digit (weights 1, 2, ... from the right), modulo 10. Blanks and other
// non-digits count 0; a check digit that is not a digit is never right.
bool CasCheckDigit(std::string_view cas);

void CasSearch();

}  // namespace app
