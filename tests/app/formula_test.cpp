// The formula search: the typed field against the stored 20 characters,
// exactly, with the limit and the messages.
#include "app/formula_search.h"
#include "app/results.h"
#include "app_fixture.h"

namespace app_test {
namespace {

class FormulaSearchTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    Open(
        {
            {"    64-17-5", "C2 H6 O", "46.070", ""},
            {"   115-10-6", "C2 H6 O", "46.070", ""},
            {"    67-66-3", "C H Cl3", "119.380", ""},
            {"    67-64-1", "C3 H6 O", "58.080", ""},
            {"   123-45-6", "C10 H12 Cl2 N2 O4 S2", "327.200", ""},  // all 20 characters
        },
        {{"    64-17-5", "Ethanol"}, {"   115-10-6", "Dimethylether"}});
  }
};

TEST_F(FormulaSearchTest, TheFormIsExplained) {
  RunUntilKeysRunOut(app::FormulaSearch, "");
  EXPECT_EQ(Row(4), cp437("                   │ V O R E L I S  Suchen nach Summenformeln │").str());
  EXPECT_EQ(Row(8),
            cp437("    Das chemische Element ist in Groß-/Kleinbuchstaben einzugeben").str());
  EXPECT_EQ(Row(13), "    Beispiel: Ethanol = C2 H6 O  , Chloroform = C H Cl3");
}

TEST_F(FormulaSearchTest, OnlyTheStoredNotationMatches) {
  struct Case {
    std::string typed;
    std::vector<std::string> found;
  } cases[] = {
      {"C2 H6 O", {"    64-17-5", "   115-10-6"}},
      {"C H Cl3", {"    67-66-3"}},
      {"C10 H12 Cl2 N2 O4 S2", {"   123-45-6"}},
      {"c2h6o", {}},
      {"C2H6O", {}},
      {"c2 h6 o", {}},
      {" C2 H6 O", {}},
      {"C2 H6 O  x", {}},
      {"C10 H12 Cl2 N2 O4 S", {}},
  };
  for (const Case& c : cases) {
    RunUntilKeysRunOut(app::FormulaSearch, c.typed + "\r");
    EXPECT_EQ(Found(), c.found) << c.typed;
    if (c.found.empty()) {
      EXPECT_EQ(TextAt(10, 20, 56), "Diese Summenformel wurde in der Datenbank nicht gefunden");
      const uint8_t alert = 4 + 16 * 15;
      EXPECT_EQ(AttrAt(5, 20), alert);
      EXPECT_EQ(AttrAt(68, 20), alert);
    } else {
      EXPECT_EQ(TextAt(1, 2, 9), " 1 von " + screen::IntToStr(int(c.found.size()), 2));
    }
  }
}

TEST_F(FormulaSearchTest, BlankFormula) {
  RunUntilKeysRunOut(app::FormulaSearch, "   \r");
  EXPECT_EQ(TextAt(25, 20, 29), "Keine Summenformel eingegeben");
  const uint8_t alert = 4 + 16 * 15;
  EXPECT_EQ(AttrAt(20, 20), alert);
  EXPECT_EQ(AttrAt(65, 20), alert);
  EXPECT_NE(AttrAt(66, 20), alert);
  EXPECT_FALSE(ScreenShows("Summenformel wird gesucht"));
}

TEST_F(FormulaSearchTest, OnlyEscAndCtrlQLeaveTheForm) {
  using platform::scan::PgDn;
  using platform::scan::PgUp;
  using platform::scan::Up;
  // Esc and ^Q return to the menu without a search.
  for (std::string keys : {"C2\x1b", "C3 H6 O\x11"}) {
    RunToEnd(app::FormulaSearch, keys);
    EXPECT_FALSE(ScreenShows("Summenformel wird gesucht")) << keys;
  }
  // Leaving the field backwards or with a page key searches what was typed.
  for (std::string keys : {"C3 H6 O" + F(Up), "C3 H6 O" + F(PgUp), "C3 H6 O" + F(PgDn)}) {
    RunUntilKeysRunOut(app::FormulaSearch, keys);
    EXPECT_EQ(Found(), std::vector<std::string>{"    67-64-1"}) << keys.size();
    EXPECT_EQ(TextAt(1, 2, 9), " 1 von  1") << keys.size();
  }
}

class FormulaLimitTest : public AppTest {
 protected:
  void Database(int substances) {
    std::vector<Substance> master;
    for (int i = 1; i <= substances; ++i) {
      master.push_back({screen::IntToStr(2000 + i, 6) + "-00-0", "C H4", "16.040", ""});
    }
    master.push_back({"  9999-00-0", "C H4 O", "32.040", ""});
    Open(master, {});
  }
};

TEST_F(FormulaLimitTest, TheThirtiethSubstanceStopsTheSearch) {
  Database(30);
  RunUntilKeysRunOut(app::FormulaSearch, "C H4\r");
  EXPECT_EQ(TextAt(20, 20, 24), "Zu viele Matches.....   ");
  EXPECT_EQ(TextAt(20, 22, 36), "Bitte andere Suchkriterien verwenden");
  EXPECT_EQ(TextAt(10, 19, 22), "30 Substanzen gefunden");
  RunToEnd(app::FormulaSearch, "C H4\rx");
}

TEST_F(FormulaLimitTest, TwentyNineSubstancesAreAllShown) {
  Database(29);
  RunUntilKeysRunOut(app::FormulaSearch, "C H4\r");
  EXPECT_EQ(TextAt(1, 2, 9), " 1 von 29");
  EXPECT_EQ(Found().size(), 29u);
  EXPECT_EQ(Found().back(), "  2029-00-0");
}

}  // namespace
}  // namespace app_test
