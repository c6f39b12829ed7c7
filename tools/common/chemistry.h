// CAS registry numbers and molecular formulas in the tools' messages: the
// checks are those of the program's chemistry module, the messages quote the
// text they are about.
#pragma once

#include <string>
#include <string_view>

#include "chemistry/chemistry.h"

namespace dbtools {

using chemistry::CasCheckDigit;
using chemistry::CasNumber;
using chemistry::kCasWidth;

// CAS number as typed ("64-17-5", "064-17-5", "64175") to the 11-character
// form ("    64-17-5"); empty text and a message on failure (malformed, too
// long, wrong check digit). The message shows the typed text escaped.
std::string CasForm(std::string_view typed, std::string& why);
// What is wrong with a stored CAS number (11 characters: the first part
// right-aligned with leading blanks, hyphens at positions 7 and 10, the
// right check digit); empty when it is sound.
std::string StoredCasProblem(std::string_view cas11);

// What is wrong with a stored formula (CP437), with the formula quoted;
// empty when it is sound or empty.
std::string FormulaProblem(std::string_view formula);

}  // namespace dbtools
