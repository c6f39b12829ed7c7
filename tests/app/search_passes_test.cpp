// The passes of the two searches without their screens: the limit, the
// outcomes, the order of the numbers and the progress hooks.
#include "app/search_passes.h"

#include <algorithm>

#include "app_fixture.h"

namespace app_test {
namespace {

using app::PassOutcome;

// Names stored out of CAS order, one substance under several names, one name
// without a number.
class SearchPassTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    Open(
        {
            {"  7732-18-5", "H2 O", "18.015", ""},
            {"    50-00-0", "C H2 O", "30.030", ""},
            {"   108-88-3", "C7 H8", "92.140", ""},
            {"    64-17-5", "C2 H6 O", "46.070", ""},
            {"   115-10-6", "C2 H6 O", "46.070", ""},
        },
        {
            {"  7732-18-5", "Wasserstoff-Oxid"},
            {"   108-88-3", "Methylbenzol Stoff"},
            {"           ", "Stoff ohne Nummer"},
            {"    64-17-5", "Ethanol Stoff"},
            {"    50-00-0", "Formaldehyd Stoff"},
            {"    64-17-5", "Stoff Ethylalkohol"},
            {"   115-10-6", "Dimethylether"},
        });
  }
};

TEST_F(SearchPassTest, FragmentPassStopsAtItsLimit) {
  const std::vector<std::string> all = {"    50-00-0", "    64-17-5", "   108-88-3", "  7732-18-5"};
  struct Case {
    std::string fragment;
    int limit;
    PassOutcome outcome;
    std::size_t count;  // the first ones of `all` (or of nothing)
  } cases[] = {
      {"stoff", 0, PassOutcome::kFound, 4},        {"stoff", 5, PassOutcome::kFound, 4},
      {"stoff", 4, PassOutcome::kLimitReached, 4}, {"stoff", 2, PassOutcome::kLimitReached, 2},
      {"stoff", 1, PassOutcome::kLimitReached, 1}, {"benzin", 0, PassOutcome::kNothingFound, 0},
  };
  for (const Case& c : cases) {
    app::PassResult r = app::FragmentPass(c.fragment, "", "", true, c.limit);
    std::vector<std::string> expected(all.begin(), all.begin() + c.count);
    EXPECT_EQ(r.outcome, c.outcome) << c.fragment << " " << c.limit;
    EXPECT_EQ(r.cas, expected) << c.fragment << " " << c.limit;
    EXPECT_EQ(dbf::Alias(), "CHTR");
  }
}

TEST_F(SearchPassTest, FormulaPassStopsAtItsLimit) {
  struct Case {
    std::string formula;
    int limit;
    PassOutcome outcome;
    std::vector<std::string> cas;
  } cases[] = {
      {"C2 H6 O", 0, PassOutcome::kFound, {"    64-17-5", "   115-10-6"}},
      {"C2 H6 O", 3, PassOutcome::kFound, {"    64-17-5", "   115-10-6"}},
      {"C2 H6 O", 2, PassOutcome::kLimitReached, {"    64-17-5", "   115-10-6"}},
      {"C2 H6 O", 1, PassOutcome::kLimitReached, {"    64-17-5"}},
      {"C2 H6 O             ", 0, PassOutcome::kFound, {"    64-17-5", "   115-10-6"}},
      {"C2H6O", 0, PassOutcome::kNothingFound, {}},
  };
  for (const Case& c : cases) {
    std::string formula = c.formula;
    formula.resize(20, ' ');
    app::PassResult r = app::FormulaPass(formula, c.limit);
    EXPECT_EQ(r.outcome, c.outcome) << c.formula << " " << c.limit;
    EXPECT_EQ(r.cas, c.cas) << c.formula << " " << c.limit;
    EXPECT_EQ(dbf::Alias(), "CHST");
  }
  // Only the whole stored field matches: a formula without its blanks does not.
  EXPECT_EQ(app::FormulaPass("C2 H6 O", 0).outcome, PassOutcome::kNothingFound);
}

// What the hooks saw: "S" for the start, then each count.
std::string events;
void Started() {
  events += "S";
}
void Found(int count) {
  events += std::to_string(count);
}

// The positions a pass reports: never decreasing, all names at the end.
std::vector<int64_t> positions;
int64_t reportedTotal = 0;
void Advanced(int64_t done, int64_t total) {
  positions.push_back(done);
  reportedTotal = total;
}

TEST_F(SearchPassTest, AScanReportsItsPositionUpToAllRecords) {
  app::PassProgress progress;
  progress.advanced = Advanced;
  for (bool fragment : {true, false}) {
    positions.clear();
    std::string formula = "C2 H6 O";
    formula.resize(20, ' ');
    if (fragment) {
      ASSERT_TRUE(app::FragmentScanApplies());
      app::FragmentPass("stoff", "", "", true, 0, progress);
    } else {
      ASSERT_TRUE(app::FormulaScanApplies());
      app::FormulaPass(formula, 0, progress);
    }
    ASSERT_FALSE(positions.empty());
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_EQ(positions.back(), dbf::RecCount());
    EXPECT_EQ(reportedTotal, dbf::RecCount());
  }
}

TEST_F(SearchPassTest, HooksSeeTheStartThenEachCount) {
  app::PassProgress progress;
  progress.started = Started;
  progress.found = Found;
  struct Case {
    bool fragment;
    int limit;
    std::string events;
  } cases[] = {
      {true, 0, "S1234"},
      {true, 3, "S123"},
      {false, 0, "S12"},
  };
  for (const Case& c : cases) {
    events.clear();
    std::string formula = "C2 H6 O";
    formula.resize(20, ' ');
    if (c.fragment) {
      app::FragmentPass("stoff", "", "", true, c.limit, progress);
    } else {
      app::FormulaPass(formula, c.limit, progress);
    }
    EXPECT_EQ(events, c.events);
  }
}

}  // namespace
}  // namespace app_test
