// Molecular formulas and CAS registry numbers: the forms the data files store
// them in, and the forms people type them in. Messages name what is wrong
// but never repeat the typed text: the caller quotes it in its own way.
#pragma once

#include <string>
#include <string_view>

namespace chemistry {

inline constexpr int kCasWidth = 11;

// A typed text read into its stored form. Exactly one of the two is set:
// the stored form, or what is wrong: for a formula a phrase to follow
// "formula 'X': ", for a CAS number one to follow "CAS number 'X' ".
struct Reading {
  std::string stored;
  std::string problem;
};

// Whether symbol is one of the 118 element symbols, or D or T (deuterium
// and tritium).
bool IsElementSymbol(std::string_view symbol);

// A formula as typed (UTF-8) in the stored form: element symbols with their
// counts, a count of 1 left out, single blanks between them; carbon first,
// then hydrogen, then the others alphabetically, with and without carbon
// (H Cl, H2 Ca O2, Cl Na, C2 H6 O). The typed text may give the elements in
// any order, with or without blanks, an element more than once, brackets with
// counts (Ca(OH)2, [Fe(CN)6]) and hydrate parts after a dot (·, . or *) with
// a multiplier (CuSO4·5H2O); subscript digits count as digits. Refused: an
// unknown symbol (named; with a hint that symbols are case-sensitive where
// the case is the fault, as in NACL, CCL4 or ccl4), a charge, anything else.
Reading StoredFormula(std::string_view typed);

// What is wrong with a formula as stored (CP437, without padding): symbols
// that are no element, counts of 0 or 1 or with a leading zero, an element
// given twice, separators other than single blanks, elements out of the
// stored order (the message gives the stored form). Empty when it is sound,
// and for an empty formula.
std::string FormulaProblem(std::string_view stored);

// A CAS number as typed in the 11-character form: the first part right-
// aligned in six places, a hyphen, the two-digit middle part, a hyphen, the
// check digit ("    64-17-5"). Blanks around the number and leading zeros
// are dropped, and the hyphens may be left out (64175: the last digit is the
// check digit, the two before it the middle part). CasShape reads the shape
// only; CasForm also tests the check digit.
Reading CasShape(std::string_view typed);
Reading CasForm(std::string_view typed);

// The registry's rule: the weighted sum of the digits left of the check
// digit (weights 1, 2, ... from the right), modulo 10. Blanks count 0; a
// check digit that is not a digit is never right.
bool CasCheckDigit(std::string_view cas11);
// The check digit that the digits of an 11-character form ask for.
char ExpectedCheckDigit(std::string_view cas11);
// The number of an 11-character form, for tables ordered by CAS number.
long long CasNumber(std::string_view cas11);

}  // namespace chemistry
