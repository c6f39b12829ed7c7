// Element symbols, formulas as typed and as stored, CAS numbers as typed.
#include "chemistry/chemistry.h"

#include <gtest/gtest.h>

namespace {

TEST(ElementSymbols, TheTableWithDeuteriumAndTritium) {
  for (const char* symbol : {"H", "He", "C", "Cl", "Na", "Og", "D", "T", "Ts"})
    EXPECT_TRUE(chemistry::IsElementSymbol(symbol)) << symbol;
  for (const char* symbol : {"", "A", "L", "Q", "J", "Uuo", "cl", "CL", "Dd", "X"})
    EXPECT_FALSE(chemistry::IsElementSymbol(symbol)) << symbol;
}

struct Typed {
  const char* typed;
  const char* stored;             // nullptr: refused
  const char* problem = nullptr;  // a part of the message when refused
};

void ExpectReadings(const Typed* begin, const Typed* end,
                    chemistry::Reading (*read)(std::string_view)) {
  for (const Typed* c = begin; c != end; ++c) {
    chemistry::Reading r = read(c->typed);
    if (c->stored) {
      EXPECT_EQ(r.stored, c->stored) << "[" << c->typed << "]";
      EXPECT_EQ(r.problem, "") << "[" << c->typed << "]";
    } else {
      EXPECT_EQ(r.stored, "") << "[" << c->typed << "]";
      EXPECT_NE(r.problem.find(c->problem), std::string::npos)
          << "[" << c->typed << "]: " << r.problem;
    }
  }
}

TEST(StoredFormula, CarbonThenHydrogenThenTheOthersAlphabetically) {
  static const Typed cases[] = {
      {"C2H6O", "C2 H6 O"},
      {"OC2H6", "C2 H6 O"},
      {"C2 H6 O", "C2 H6 O"},
      {" H6  O\tC2 ", "C2 H6 O"},
      {"CHCl3", "C H Cl3"},
      {"Cl3CH", "C H Cl3"},
      {"CH3CH2OH", "C2 H6 O"},  // counts of an element given twice are added
      {"C1H4", "C H4"},
      {"C6H12O6", "C6 H12 O6"},
      {"CO2", "C O2"},  // capitals only, and a formula all the same
      {"Br2", "Br2"},
      // Without carbon, hydrogen still comes first.
      {"HCl", "H Cl"},
      {"ClH", "H Cl"},
      {"H Cl", "H Cl"},
      {"H2SO4", "H2 O4 S"},
      {"NaCl", "Cl Na"},
      {"H2O", "H2 O"},
      {"NaOH", "H Na O"},
      {"NH4Cl", "H4 Cl N"},
      {"B4H20Na2O17", "H20 B4 Na2 O17"},
      // Deuterium and tritium are symbols of their own.
      {"D2O", "D2 O"},
      {"CDCl3", "C Cl3 D"},
      {"HTO", "H O T"},
      // Brackets with counts.
      {"Ca(OH)2", "H2 Ca O2"},
      {"Ca (OH)2", "H2 Ca O2"},
      {"Al2(SO4)3", "Al2 O12 S3"},
      {"K4[Fe(CN)6]", "C6 Fe K4 N6"},
      {"(CH3)3COH", "C4 H10 O"},
      // Hydrate parts, with and without a multiplier.
      {"CuSO4\u00B75H2O", "H10 Cu O9 S"},
      {"CuSO4.5H2O", "H10 Cu O9 S"},
      {"CuSO4*5H2O", "H10 Cu O9 S"},
      {"CuSO4 \u00B7 5 H2O", "H10 Cu O9 S"},
      {"CaSO4.H2O", "H2 Ca O5 S"},
      {"Na2B4O7\u00B710H2O", "H20 B4 Na2 O17"},
      // Subscript digits are digits.
      {"H\u2082O", "H2 O"},
      {"C\u2082H\u2086O", "C2 H6 O"},
  };
  ExpectReadings(std::begin(cases), std::end(cases), chemistry::StoredFormula);
}

TEST(StoredFormula, RefusedWithAMessageThatSaysWhy) {
  static const Typed cases[] = {
      {"", nullptr, "no formula"},
      {"   ", nullptr, "no formula"},
      {"C2H6Q", nullptr, "'Q' is not an element symbol"},
      {"Xy2", nullptr, "'Xy' is not an element symbol"},
      {"Uuo", nullptr, "'Uuo' is not an element symbol"},
      // A text in one case: symbols are case-sensitive.
      {"NACL", nullptr, "'A' is not an element symbol (element symbols are case-sensitive"},
      {"CCL4", nullptr, "'L' is not an element symbol (element symbols are case-sensitive"},
      {"ccl4", nullptr, "'c' does not begin an element symbol (element symbols are case-sensitive"},
      {"c2h6o", nullptr, "case-sensitive"},
      {"C2H6q", nullptr, "'q' does not begin"},
      {"NaCL", nullptr, "'L' is not an element symbol (element symbols are case-sensitive"},
      // Charges.
      {"NH4+", nullptr, "a charge has no place"},
      {"SO4-2", nullptr, "a charge has no place"},
      {"Fe3+", nullptr, "a charge has no place"},
      {"SO4\u00B2\u207B", nullptr, "a charge has no place"},
      {"Na\u207A", nullptr, "a charge has no place"},
      {"C2-H6", nullptr, "a charge has no place"},
      // Counts.
      {"C0", nullptr, "count '0' begins with 0"},
      {"C02", nullptr, "count '02' begins with 0 (the letter O"},
      {"2C", nullptr, "a count stands right after"},
      {"H 2 O", nullptr, "a count stands right after"},
      {"C999999999", nullptr, "too large"},
      {"(C99999999)99999999", nullptr, "too large"},
      {"C99999999C", nullptr, "too large"},
      // Brackets and dots.
      {"Ca(OH", nullptr, "a bracket is not closed (missing ')')"},
      {"Ca(OH]2", nullptr, "']' closes no bracket"},
      {"CaOH)2", nullptr, "')' closes no bracket"},
      {"Ca()2", nullptr, "a bracket holds no element"},
      {"((((((((((((((((((C))))))))))))))))))", nullptr, "nested too deeply"},
      {"CuSO4\u00B7", nullptr, "a hydrate dot stands without a part"},
      {".H2O", nullptr, "a hydrate dot stands without a part"},
      {"CuSO4..H2O", nullptr, "a hydrate dot stands without a part"},
      {"CuSO4\u00B75", nullptr, "a hydrate dot stands without a part"},
      {"Ca(OH.H2O)", nullptr, "a bracket is not closed"},
      // Anything else.
      {"C2H6O,", nullptr, "',' has no place in a formula"},
      {"C2H6\x1BO", nullptr, "a character at position 5 has no place"},
      {"C2H\u00E46O", nullptr, "a character at position 4 has no place"},
  };
  ExpectReadings(std::begin(cases), std::end(cases), chemistry::StoredFormula);
  // An unknown symbol that no change of case mends gets no hint.
  EXPECT_EQ(chemistry::StoredFormula("C2H6Q").problem, "'Q' is not an element symbol");
  EXPECT_EQ(chemistry::StoredFormula("C2H5OHQ").problem, "'Q' is not an element symbol");
  // Messages repeat nothing of the typed text but symbols and printable ASCII.
  EXPECT_EQ(chemistry::StoredFormula("C2H6\x1BO").problem.find('\x1B'), std::string::npos);
}

TEST(FormulaProblem, TheStoredFormChecked) {
  struct Case {
    const char* stored;
    const char* problem;  // nullptr: sound
  } cases[] = {
      {"", nullptr},
      {"C2 H6 O", nullptr},
      {"C H Cl3", nullptr},
      {"H Cl", nullptr},
      {"H2 Ca O2", nullptr},
      {"Cl Na", nullptr},
      {"H2 O", nullptr},
      {"D2 O", nullptr},
      {"C Cl3 D", nullptr},
      {"H20 B4 Na2 O17", nullptr},
      {"Cl H", "out of order (write 'H Cl'"},
      {"Ca H2 O2", "out of order (write 'H2 Ca O2'"},
      {"H6 C2 O", "out of order (write 'C2 H6 O'"},
      {"Na Cl", "out of order (write 'Cl Na'"},
      {"C2 H6 Q", "'Q' is not an element symbol"},
      {"C2 H1 O", "count '1' of H"},
      {"C2 H06 O", "count '06' of H"},
      {"C2 H6 C", "C appears twice"},
      {"C2  H6 O", "single blanks"},
      {"C2H6O", "single blanks"},
      {" C2 H6 O", "capital letter"},
      {"C2 H6 O ", "capital letter"},
      {"C2 H123456789", "too large"},
  };
  for (const Case& c : cases) {
    std::string p = chemistry::FormulaProblem(c.stored);
    if (!c.problem)
      EXPECT_EQ(p, "") << c.stored;
    else
      EXPECT_NE(p.find(c.problem), std::string::npos) << c.stored << ": " << p;
  }
}

// Whatever is typed, the stored form it gives passes the stored check.
TEST(FormulaProblem, EveryStoredFormulaIsSound) {
  for (const char* typed : {"ClH", "Ca(OH)2", "CuSO4.5H2O", "K4[Fe(CN)6]", "D2O", "OC2H6", "Br2"})
    EXPECT_EQ(chemistry::FormulaProblem(chemistry::StoredFormula(typed).stored), "") << typed;
}

TEST(CasForm, TypedFormsNormalisedThenChecked) {
  static const Typed cases[] = {
      {"64-17-5", "    64-17-5"},
      {"7732-18-5", "  7732-18-5"},
      {"123456-78-0", "123456-78-0"},
      {"1-11-6", "     1-11-6"},
      {"064-17-5", "    64-17-5"},
      {"0000064-17-5", "    64-17-5"},
      {"64175", "    64-17-5"},
      {"0064175", "    64-17-5"},
      {"7732185", "  7732-18-5"},
      {"1116", "     1-11-6"},
      {" 64-17-5", "    64-17-5"},
      {"64-17-5 ", "    64-17-5"},
      {"\t 64175 \t", "    64-17-5"},
      {"", nullptr, "is empty"},
      {"  ", nullptr, "is empty"},
      {"64-17-4", nullptr, "wrong check digit (expected 5)"},
      {"64174", nullptr, "wrong check digit (expected 5)"},
      {"1234567-11-1", nullptr, "more than 6 digits"},
      {"1234567111", nullptr, "more than 6 digits"},
      {"00-17-5", nullptr, "its first part is 0"},
      {"64-17", nullptr, "is malformed (expected"},
      {"64-1-75", nullptr, "is malformed (expected"},
      {"6417-5", nullptr, "is malformed (expected"},
      {"64-175", nullptr, "is malformed (expected"},
      {"-17-5", nullptr, "is malformed (expected"},
      {"175", nullptr, "is malformed (expected"},
      {"6a-17-5", nullptr, "is malformed (expected"},
      {"64 17 5", nullptr, "is malformed (expected"},
      {"64--17-5", nullptr, "is malformed (expected"},
      {"6-4-17-5", nullptr, "is malformed (expected"},
  };
  ExpectReadings(std::begin(cases), std::end(cases), chemistry::CasForm);
  // The shape alone leaves the check digit to the caller.
  EXPECT_EQ(chemistry::CasShape("64-17-4").stored, "    64-17-4");
  EXPECT_EQ(chemistry::CasShape("64174").stored, "    64-17-4");
}

TEST(CasCheckDigit, WeightedSumModuloTen) {
  struct Case {
    const char* cas;
    bool right;
  } cases[] = {
      {"    64-17-5", true},                           // 4*6 + 3*4 + 2*1 + 1*7 = 45
      {"  7732-18-5", true},                           // water, sum 105
      {"  7732-18-4", false},                          // water with a wrong check digit
      {"  7732-18- ", false},                          // a blank check digit is never right
      {"      -17- ", false}, {"      -00- ", false},  // not even when the sum is 0
      {"      -17-9", true},                           // an empty first part counts 0: 2*1 + 1*7
      {"      -17-5", false}, {"999999-99-4", true},   // the largest sum, 324
      {"999999-99-3", false}, {"    64-17-X", false},
      {"    6A-17-3", true},  // a non-digit counts 0: 4*6 + 2*1 + 1*7 = 33
      {"64-17-5", false},     // too short for the 11-character form
  };
  for (const Case& c : cases)
    EXPECT_EQ(chemistry::CasCheckDigit(c.cas), c.right) << "[" << c.cas << "]";
  EXPECT_LT(chemistry::CasNumber("  7732-18-5"), chemistry::CasNumber(" 50000-00-0"));
}

}  // namespace
