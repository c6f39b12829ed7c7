// The passes read the files in record order on several threads and take the
// lowest CAS numbers among the matches; the walks go through the index in
// key order. On random databases, in CAS order and shuffled, with many names
// per number, names without a number, deleted records and planted groups of
// 29 and 30 substances, both give the same numbers in the same order with
// the same outcome.
#include <algorithm>
#include <random>

#include "app/name_match.h"
#include "app/record_scan.h"
#include "app/search_passes.h"
#include "app_fixture.h"

namespace app_test {
namespace {

using app::PassOutcome;
using app::PassResult;

// Pieces of names: upper and lower case, umlauts of both cases, ß, accented
// letters, digits, hyphens, points, "#" and blanks.
const std::vector<std::string> kPieces = {"Methyl",
                                          "ETHYL",
                                          "hexan",
                                          "on",
                                          "ol",
                                          "-",
                                          "2-",
                                          "1,3-",
                                          "säure",
                                          cp437("SÄURE"),
                                          cp437("Äther"),
                                          cp437("öl"),
                                          cp437("Ü"),
                                          cp437("ß"),
                                          cp437("é"),
                                          "tert.",
                                          " ",
                                          " ",
                                          "#",
                                          "(",
                                          ")",
                                          "'",
                                          "xy",
                                          "Q",
                                          "zz",
                                          "amin",
                                          "CHLOR",
                                          "benz",
                                          "9",
                                          "N,N-"};
const std::vector<std::string> kFormulas = {"C2 H6 O", "C H4",  "C6 H6",
                                            "H2 O",    "C7 H8", "C2 H4 O2"};
// Planted: a word in the names of exactly 29 and 30 substances, and a
// formula of exactly 29 and 30 master-data records.
const std::string kWord29 = "Quinoxyl", kWord30 = "Jaxwurz";
const std::string kFormula29 = "C29 H29", kFormula30 = "C30 H30";

std::string CasOf(int n) {
  return screen::IntToStr(n / 100, 6) + "-" + screen::IntToStr(n / 10 % 10 * 10 + n % 10, 2) + "-" +
         std::to_string(n % 7);
}

struct Database {
  std::vector<dbf_fixture::Row> chst, chtr;
  std::vector<std::string> names;  // every stored name, for the queries
};

Database Generate(uint32_t seed, bool casOrder) {
  std::mt19937 rng(seed);
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  Database db;
  // 400 numbers between 100-00-0 and 99999-99-6, with 1-8 names each (many
  // equal keys), and names without a number.
  std::vector<std::string> numbers;
  while (numbers.size() < 400) {
    std::string cas = CasOf(10000 + static_cast<int>(rng() % 9000000));
    if (std::find(numbers.begin(), numbers.end(), cas) == numbers.end()) numbers.push_back(cas);
  }
  struct Entry {
    std::string cas, name;
  };
  std::vector<Entry> names;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    int count = 1 + static_cast<int>(pick(8));
    for (int k = 0; k < count; ++k) {
      std::string name;
      int parts = 1 + static_cast<int>(pick(9));
      for (int p = 0; p < parts; ++p) name += kPieces[pick(kPieces.size())];
      bool planted = i < 29 || (i >= 100 && i < 130);
      // A name of 60 characters without a blank (never among the planted
      // ones: an empty fragment is a blank that such a name lacks).
      if (!planted && pick(20) == 0) name = std::string(60, 'x').replace(5, 6, "Methyl");
      if (i < 29 && k == 0) name += " " + kWord29;
      if (i >= 100 && i < 130 && k + 1 == count) name = kWord30 + name;
      if (i < 29 && k == 1) name += kWord29;  // the same substance found twice
      names.push_back({numbers[i], name.substr(0, 60)});
    }
  }
  for (int k = 0; k < 60; ++k) {
    std::string name = kPieces[pick(kPieces.size())] + kWord29 + kWord30 + "Methyl";
    names.push_back({std::string(11, ' '), name});
  }
  if (casOrder) {
    std::stable_sort(names.begin(), names.end(),
                     [](const Entry& a, const Entry& b) { return a.cas < b.cas; });
  } else {
    std::shuffle(names.begin(), names.end(), rng);
  }
  for (const Entry& e : names) {
    db.chtr.push_back({{e.cas, e.name}, pick(25) == 0});
    db.names.push_back(e.name);
  }
  // Master data: one record per number, a few numbers twice, one blank.
  std::vector<std::string> stored(numbers);
  for (int k = 0; k < 40; ++k) stored.push_back(numbers[pick(numbers.size())]);
  stored.push_back(std::string(11, ' '));
  if (casOrder) {
    std::sort(stored.begin(), stored.end());
  } else {
    std::shuffle(stored.begin(), stored.end(), rng);
  }
  for (std::size_t i = 0; i < stored.size(); ++i) {
    std::string formula = kFormulas[pick(kFormulas.size())];
    if (i % 3 == 0 && i / 3 < 29) formula = kFormula29;
    if (i % 3 == 1 && i / 3 < 30) formula = kFormula30;
    db.chst.push_back({{stored[i], formula, "12.000", "", "", "", "", "", ""}, pick(30) == 0});
  }
  return db;
}

// A fragment as the user may type it, taken from a stored name.
std::string Fragment(std::mt19937& rng, const std::vector<std::string>& names, bool exact) {
  const std::string& name = names[rng() % names.size()];
  std::string source = exact ? name : app::ReducedName(name);
  if (source.empty()) return "a";
  std::size_t at = rng() % source.size();
  std::string f = source.substr(at, 1 + rng() % 6);
  if (rng() % 3 == 0) f = screen::UpperStr(f);
  if (rng() % 5 == 0) f += "#";
  f.resize(20, ' ');
  return f;
}

struct Settings {
  int threads;
  int32_t perThread, perRange;
  // Few keys a round and short batches: a pass in many rounds, a walk that
  // finds its place again often, also amid the names of one number.
  std::size_t keysPerRound = 16384, walkBatch = 4096;
};
const Settings kSettings[] = {
    {0, 65536, 16384}, {4, 1, 7}, {3, 100, 1}, {4, 1, 7, 3, 2}, {0, 65536, 16384, 7, 1}};

class SearchIdentityTest : public AppTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    db = Generate(GetParam() ? 17 : 23, GetParam());
    dbf_fixture::WriteDbf(dir.File("CHST.DBF"), kChstFields, db.chst);
    dbf_fixture::WriteDbf(dir.File("CHTR.DBF"), kChtrFields, db.chtr);
    app::DatabaseInit();
    saved = app::state.scanSettings;
    savedPass = app::state.passSettings;
  }
  void TearDown() override {
    app::state.scanSettings = saved;
    app::state.passSettings = savedPass;
    AppTest::TearDown();
  }
  void Use(const Settings& s) {
    app::state.scanSettings.threads = s.threads;
    app::state.scanSettings.recordsPerThread = s.perThread;
    app::state.scanSettings.recordsPerRange = s.perRange;
    app::state.passSettings.keysPerRound = s.keysPerRound;
    app::state.passSettings.walkBatch = s.walkBatch;
  }
  // The fragment pass against the walk, typed fragments as the form gives them.
  PassResult CompareFragments(const std::string (&typed)[3], bool exact, int limit) {
    std::string f[3];
    for (int i = 0; i < 3; ++i) f[i] = app::NormaliseFragment(typed[i]);
    if (f[0].empty()) f[0] = " ";
    PassResult walk = app::FragmentWalk(f[0], f[1], f[2], exact, limit);
    PassResult pass = app::FragmentPass(f[0], f[1], f[2], exact, limit);
    std::string query = "[" + f[0] + "][" + f[1] + "][" + f[2] + "] " +
                        (exact ? "exact" : "reduced") + " limit " + std::to_string(limit);
    EXPECT_EQ(pass.cas, walk.cas) << query;
    EXPECT_EQ(pass.outcome, walk.outcome) << query;
    return walk;
  }
  Database db;
  app::ScanSettings saved;
  app::PassSettings savedPass;
};

TEST_P(SearchIdentityTest, FragmentPassGivesWhatTheWalkGives) {
  ASSERT_TRUE(app::FragmentScanApplies());
  std::mt19937 rng(5);
  int found = 0, nothing = 0, stopped = 0;
  for (const Settings& s : kSettings) {
    Use(s);
    for (int round = 0; round < 60; ++round) {
      bool exact = rng() % 2 == 0;
      std::string typed[3] = {Fragment(rng, db.names, exact),
                              rng() % 2 ? Fragment(rng, db.names, exact) : std::string(20, ' '),
                              rng() % 4 ? std::string(20, ' ') : Fragment(rng, db.names, exact)};
      int limit = round % 3 == 0 ? 0 : app::kFoundSlots;
      PassResult walk = CompareFragments(typed, exact, limit);
      found += walk.outcome == PassOutcome::kFound;
      nothing += walk.outcome == PassOutcome::kNothingFound;
      stopped += walk.outcome == PassOutcome::kLimitReached;
    }
  }
  // The random queries reach every outcome.
  EXPECT_GT(found, 0);
  EXPECT_GT(nothing, 0);
  EXPECT_GT(stopped, 0);
}

TEST_P(SearchIdentityTest, PlantedGroupsAndEdgeFragments) {
  struct Case {
    std::string f1, f2, f3;
    bool exact;
    int limit;
    PassOutcome outcome;  // of the walk
    std::size_t count;
  } cases[] = {
      {kWord29, "", "", true, app::kFoundSlots, PassOutcome::kFound, 29},
      {screen::UpperStr(kWord29), "", "", false, app::kFoundSlots, PassOutcome::kFound, 29},
      {kWord30, "", "", true, app::kFoundSlots, PassOutcome::kLimitReached, 30},
      {kWord30, "", "", false, 0, PassOutcome::kFound, 30},
      {kWord29 + "#", "", "", true, 0, PassOutcome::kFound, 29},
      {kWord29, kWord30, "", true, 0, PassOutcome::kFound, 0},  // only blank numbers have both
      {"#", "", "", true, app::kFoundSlots, PassOutcome::kLimitReached, 30},
      {" ", "", "", false, app::kFoundSlots, PassOutcome::kLimitReached, 30},
      {cp437("ÄTHER"), "", "", true, 0, PassOutcome::kFound, 0},
      {cp437("säure"), "methyl", "", false, 0, PassOutcome::kFound, 0},
      {"qqqqqqqq", "", "", true, app::kFoundSlots, PassOutcome::kNothingFound, 0},
  };
  for (const Settings& s : kSettings) {
    Use(s);
    for (const Case& c : cases) {
      std::string typed[3] = {c.f1, c.f2, c.f3};
      for (std::string& t : typed) t.resize(20, ' ');
      PassResult walk = CompareFragments(typed, c.exact, c.limit);
      if (c.count > 0 || c.outcome == PassOutcome::kNothingFound) {
        EXPECT_EQ(walk.outcome, c.outcome) << c.f1 << " " << c.f2;
        EXPECT_EQ(walk.cas.size(), c.count) << c.f1 << " " << c.f2;
      }
    }
  }
}

TEST_P(SearchIdentityTest, FormulaPassGivesWhatTheWalkGives) {
  ASSERT_TRUE(app::FormulaScanApplies());
  std::vector<std::string> formulas(kFormulas);
  formulas.insert(formulas.end(), {kFormula29, kFormula30, "C2 H6", "", "c2 h6 o"});
  for (const Settings& s : kSettings) {
    Use(s);
    for (std::string formula : formulas) {
      for (bool padded : {true, false}) {
        std::string typed = formula;
        if (padded) typed.resize(20, ' ');
        for (int limit : {0, app::kFoundSlots, 1}) {
          PassResult walk = app::FormulaWalk(typed, limit);
          PassResult pass = app::FormulaPass(typed, limit);
          EXPECT_EQ(pass.cas, walk.cas) << "[" << typed << "] " << limit;
          EXPECT_EQ(pass.outcome, walk.outcome) << "[" << typed << "] " << limit;
          if (padded && limit == app::kFoundSlots && formula == kFormula29) {
            EXPECT_EQ(walk.outcome, PassOutcome::kFound);
            EXPECT_EQ(walk.cas.size(), 29u);
          }
          if (padded && limit == app::kFoundSlots && formula == kFormula30) {
            EXPECT_EQ(walk.outcome, PassOutcome::kLimitReached);
          }
        }
      }
    }
  }
}

// A filter or hidden deleted records change what the walk visits: the pass
// then walks too.
bool EveryOther() {
  return dbf::RecNo() % 2 == 0;
}

TEST_P(SearchIdentityTest, HiddenRecordsLeaveThePassToTheWalk) {
  struct Case {
    bool filter, hideDeleted;
  } cases[] = {{true, false}, {false, true}};
  for (const Case& c : cases) {
    dbf::Select(2);
    dbf::SetFilter(c.filter ? EveryOther : nullptr);
    dbf::Select(1);
    dbf::SetFilter(c.filter ? EveryOther : nullptr);
    dbf::state.DeletedHidden = c.hideDeleted;
    EXPECT_FALSE(app::FragmentScanApplies());
    EXPECT_FALSE(app::FormulaScanApplies());
    std::string typed[3] = {"methyl", "", ""};
    for (std::string& t : typed) t.resize(20, ' ');
    PassResult whole = CompareFragments(typed, true, 0);
    std::string formula = kFormula30;
    formula.resize(20, ' ');
    PassResult formulas = app::FormulaWalk(formula, 0);
    EXPECT_EQ(app::FormulaPass(formula, 0).cas, formulas.cas);
    // A walk that hands on every number at once and finds its place again
    // gives the same, hidden records or not.
    app::state.passSettings.walkBatch = 1;
    EXPECT_EQ(CompareFragments(typed, true, 0).cas, whole.cas);
    EXPECT_EQ(app::FormulaWalk(formula, 0).cas, formulas.cas);
    app::state.passSettings.walkBatch = savedPass.walkBatch;
    EXPECT_FALSE(whole.cas.empty());
  }
  dbf::state.DeletedHidden = false;
  for (int area : {1, 2}) {
    dbf::Select(area);
    dbf::SetFilter(nullptr);
  }
  EXPECT_TRUE(app::FragmentScanApplies());
}

INSTANTIATE_TEST_SUITE_P(RecordOrder, SearchIdentityTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "CasOrder" : "Shuffled";
                         });

}  // namespace
}  // namespace app_test
