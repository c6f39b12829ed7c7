// CAS registry numbers and molecular formulas as the data files store them.
#pragma once

#include <string>
#include <string_view>

namespace dbtools {

inline constexpr int kCasWidth = 11;

// CAS number as typed ("64-17-5") to the 11-character form ("    64-17-5");
// empty text and a message on failure (malformed, too long, wrong check
// digit). The message shows the typed text escaped.
std::string CasForm(std::string_view typed, std::string& why);
// Whether the last character of an 11-character form is its check digit.
bool CasCheckDigit(std::string_view cas11);
// What is wrong with a stored CAS number (11 characters: the first part
// right-aligned with leading blanks, hyphens at positions 7 and 10, the
// right check digit); empty when it is sound.
std::string StoredCasProblem(std::string_view cas11);
// The number of a sound 11-character form, for tables ordered by CAS number.
long long CasNumber(std::string_view cas11);

// A formula is empty or element symbols with counts, blank-separated, in
// Hill order (carbon, hydrogen, then the others alphabetically; without
// carbon all alphabetically). Returns an empty text when it is, else what
// is wrong. The formula is CP437, as stored.
std::string FormulaProblem(std::string_view formula);

}  // namespace dbtools
