// The demo database in demo/: real substances with valid CAS numbers,
// formulas that agree with their molar masses, and German trivial names.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "chemistry/chemistry.h"

namespace {

using Row = std::vector<std::string>;

// The demo files hold no line breaks inside fields; quoted fields with
// commas and doubled quotes are read here.
std::vector<Row> ReadCsv(const std::string& path) {
  std::ifstream in(path);
  std::vector<Row> rows;
  std::string line;
  while (std::getline(in, line)) {
    Row row(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      char c = line[i];
      if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        row.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = !quoted;
      } else if (c == ',' && !quoted) {
        row.emplace_back();
      } else {
        row.back() += c;
      }
    }
    EXPECT_FALSE(quoted) << path << ": " << line;
    rows.push_back(row);
  }
  return rows;
}

// The CAS rule: the digits before the check digit, weighted 1, 2, 3, ...
// from the right; the check digit is the sum modulo 10.
bool CasValid(const std::string& cas) {
  std::size_t last = cas.rfind('-');
  if (last == std::string::npos || last + 2 != cas.size()) return false;
  int weight = 1, sum = 0, digits = 0;
  for (std::size_t i = last; i-- > 0;) {
    if (cas[i] == '-') continue;
    if (cas[i] < '0' || cas[i] > '9') return false;
    sum += weight++ * (cas[i] - '0');
    ++digits;
  }
  return digits >= 4 && cas.back() == '0' + sum % 10;
}

TEST(CasRule, KnownNumbers) {
  struct Case {
    const char* cas;
    bool valid;
  };
  for (const Case& c : {Case{"64-17-5", true}, Case{"7732-18-5", true}, Case{"7732-18-4", false},
                        Case{"67-64-1", true}, Case{"67-64-2", false}, Case{"10035-10-6", true},
                        Case{"64-17", false}, Case{"6A-17-5", false}})
    EXPECT_EQ(CasValid(c.cas), c.valid) << c.cas;
}

const std::map<std::string, double> kAtomicWeight = {
    {"H", 1.008},   {"He", 4.0026}, {"Li", 6.94},   {"B", 10.81},    {"C", 12.011},
    {"N", 14.007},  {"O", 15.999},  {"F", 18.998},  {"Ne", 20.180},  {"Na", 22.990},
    {"Mg", 24.305}, {"Al", 26.982}, {"Si", 28.085}, {"P", 30.974},   {"S", 32.06},
    {"Cl", 35.45},  {"Ar", 39.948}, {"K", 39.098},  {"Ca", 40.078},  {"Ti", 47.867},
    {"Cr", 51.996}, {"Mn", 54.938}, {"Fe", 55.845}, {"Cu", 63.546},  {"Zn", 65.38},
    {"Br", 79.904}, {"Ag", 107.87}, {"I", 126.904}, {"Ba", 137.327}, {"Au", 196.967},
    {"Hg", 200.59}, {"Pb", 207.2}};

// Molar mass from a stored formula such as "C2 H6 O"; negative if a symbol
// is missing from the table above.
double MassOf(const std::string& formula) {
  std::istringstream parts(formula);
  std::string part;
  double mass = 0;
  while (parts >> part) {
    std::size_t digits = part.find_first_of("0123456789");
    auto w = kAtomicWeight.find(part.substr(0, digits));
    if (w == kAtomicWeight.end()) return -1;
    mass += w->second * (digits == std::string::npos ? 1 : std::stoi(part.substr(digits)));
  }
  return mass;
}

class DemoData : public ::testing::Test {
 protected:
  void SetUp() override {
    substances_ = ReadCsv(std::string(VORELIS_SOURCE_DIR) + "/demo/substances.csv");
    names_ = ReadCsv(std::string(VORELIS_SOURCE_DIR) + "/demo/names.csv");
    ASSERT_FALSE(substances_.empty());
    ASSERT_FALSE(names_.empty());
    substances_.erase(substances_.begin());  // header rows
    names_.erase(names_.begin());
    for (const Row& r : substances_) {
      ASSERT_EQ(r.size(), 9u) << r[0];
      by_cas_[r[0]] = r;
    }
  }
  std::vector<Row> substances_, names_;
  std::map<std::string, Row> by_cas_;
};

TEST_F(DemoData, EveryCasNumberHasAValidCheckDigit) {
  for (const Row& r : substances_) EXPECT_TRUE(CasValid(r[0])) << "substances.csv: " << r[0];
  for (const Row& r : names_) EXPECT_TRUE(CasValid(r[0])) << "names.csv: " << r[0];
}

TEST_F(DemoData, AtLeast150SubstancesEachWithNames) {
  EXPECT_GE(substances_.size(), 150u);
  EXPECT_EQ(by_cas_.size(), substances_.size()) << "a substance is listed twice";
  std::map<std::string, int> count;
  for (const Row& r : names_) {
    ASSERT_EQ(r.size(), 2u);
    EXPECT_TRUE(by_cas_.count(r[0])) << "name for an unknown substance: " << r[0];
    ++count[r[0]];
  }
  for (const Row& r : substances_) {
    EXPECT_GE(count[r[0]], 1) << r[0];
    EXPECT_LE(count[r[0]], 15) << r[0];
  }
}

TEST_F(DemoData, WellKnownSubstancesAreThere) {
  struct Case {
    const char* cas;
    const char* formula;
    const char* mass;
    const char* name;
  };
  for (const Case& c : {Case{"64-17-5", "C2 H6 O", "46.07", "Weingeist"},
                        Case{"67-64-1", "C3 H6 O", "58.08", "Dimethylketon"},
                        Case{"7732-18-5", "H2 O", "18.02", "Wasser"},
                        Case{"7664-93-9", "H2 O4 S", "98.08", "Schwefelsäure"},
                        Case{"7647-14-5", "Cl Na", "58.44", "Kochsalz"}}) {
    SCOPED_TRACE(c.cas);
    ASSERT_TRUE(by_cas_.count(c.cas));
    EXPECT_EQ(by_cas_[c.cas][1], c.formula);
    EXPECT_EQ(by_cas_[c.cas][2], c.mass);
    bool named = false;
    for (const Row& r : names_) named |= r[0] == c.cas && r[1] == c.name;
    EXPECT_TRUE(named) << c.name;
  }
}

// Names that stood on the wrong substance or were not German: sodium is
// "Natrium"; di-n-octyl phthalate ("Dioctylphthalat") is 117-84-0, not DEHP.
TEST_F(DemoData, NamesAreGermanAndBelongToTheirSubstance) {
  struct Case {
    const char* cas;
    const char* right;
    const char* wrong;
  };
  for (const Case& c : {Case{"7440-23-5", "Natrium", "Sodium"},
                        Case{"117-81-7", "Bis(2-ethylhexyl)phthalat", "Dioctylphthalat"}}) {
    SCOPED_TRACE(c.cas);
    bool right = false, wrong = false;
    for (const Row& r : names_) {
      right |= r[0] == c.cas && r[1] == c.right;
      wrong |= r[0] == c.cas && r[1] == c.wrong;
    }
    EXPECT_TRUE(right) << c.right;
    EXPECT_FALSE(wrong) << c.wrong;
  }
}

TEST_F(DemoData, MolarMassesAgreeWithTheFormulas) {
  for (const Row& r : substances_) {
    double computed = MassOf(r[1]);
    ASSERT_GT(computed, 0) << r[0] << " " << r[1];
    EXPECT_NEAR(std::stod(r[2]), computed, 0.02) << r[0] << " " << r[1];
  }
}

// Where the reference table (PubChem identifiers: CAS number, Hill formula,
// molar mass, names) knows a CAS number, formula and molar mass must be those
// of the same substance.
TEST_F(DemoData, AgreesWithTheReferenceIdentifiers) {
  const std::string path = std::string(VORELIS_SOURCE_DIR) + "/data/pubchem-substances.tsv";
  std::ifstream in(path);
  ASSERT_TRUE(in) << "cannot read " << path;
  std::string line;
  int compared = 0;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::istringstream cols(line);
    for (std::string col; std::getline(cols, col, '\t') && f.size() < 3;) f.push_back(col);
    if (f.size() < 3 || !by_cas_.count(f[0])) continue;
    const Row& r = by_cas_[f[0]];
    EXPECT_EQ(r[1], chemistry::StoredFormula(f[1]).stored) << f[0];
    EXPECT_NEAR(std::stod(r[2]), std::stod(f[2]), 0.05) << f[0];
    ++compared;
  }
  EXPECT_GT(compared, 0) << "no demo substance found in the reference table";
}

}  // namespace
