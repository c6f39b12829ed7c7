// F2 of the main menu: one substance by its CAS number. The entry of a CAS
// number serves the update form as well.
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

void CasSearch();

}  // namespace app
