// The fragment search: normalising the fragments, the reduced names, the
// comparison, and the search itself with its limit and its messages.
#include "app/fragment_search.h"
#include "app/results.h"
#include "app_fixture.h"
#include "forms/forms.h"
#include "windows/windows.h"

namespace app_test {
namespace {

TEST(NormaliseFragment, LowerCaseTrimmedAndWordEnd) {
  struct Case {
    std::string typed, normalised;
  } cases[] = {
      {"METHYL              ", "methyl"}, {"  Ab                ", "  ab"},  // leading blanks stay
      {"TRI#                ", "tri "},  // "#" at the end: a word end
      {"a#b                 ", "a#b"},   // elsewhere an ordinary character
      {"##                  ", "# "},     {cp437("ÄTHER Öl Ü         "), cp437("äther öl ü")},
      {"                    ", ""},       {"#                   ", " "},
  };
  screen::SetLanguage(5);
  for (const Case& c : cases) EXPECT_EQ(app::NormaliseFragment(c.typed), c.normalised) << c.typed;
}

TEST(ReducedName, OnlyLettersUmlautsAndBlanksRemain) {
  struct Case {
    std::string name, reduced;
  } cases[] = {
      {"5-Methyl-2-hexanon", "methylhexanon"},
      {cp437("Essigsäure-tert.-butylester"), cp437("essigsäuretertbutylester")},
      {cp437("ÄÖÜ äöü"), cp437("äöü äöü")},
      {cp437("Straße"), "strae"},                     // ß is dropped
      {cp437("Aérosol (fein), 2'"), "arosol fein "},  // accented letters too
      {"1,2-Dichlor ethan   ", "dichlor ethan   "},   // blanks are kept
      {"0123456789-.,()[]'", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(app::ReducedName(c.name), c.reduced) << c.name;
}

std::string Padded(const std::string& name) {
  std::string s = name.substr(0, 60);
  s.resize(60, ' ');
  return s;
}

TEST(NameMatches, ExactAndReducedComparison) {
  struct Case {
    std::string f1, f2, f3;
    bool exact;
    std::string name;
    bool match;
  } cases[] = {
      {"methylhexanon", "", "", true, "5-Methyl-2-hexanon", false},
      {"methyl", "hexan", "", true, "5-Methyl-2-hexanon", true},
      {"hexan", "methyl", "", true, "5-Methyl-2-hexanon", true},  // in any order
      {"methylhexanon", "", "", false, "5-Methyl-2-hexanon", true},
      {cp437("essigsäuretertbutylester"), "", "", false, cp437("Essigsäure-tert.-butylester"),
       true},
      {cp437("essigsäuretertbutylester"), "", "", true, cp437("Essigsäure-tert.-butylester"),
       false},
      {"hexan ", "", "", true, "Methylhexan", true},  // "hexan#"
      {"hexan ", "", "", true, "Methylhexanol", false},
      {"hexan ", "", "", true, "Hexan Gemisch", true},
      {cp437("äther"), "", "", true, cp437("Diäthyläther"), true},
      {"methyl", "ethyl", "propyl", true, "Methylethylpropylamin", true},
      {"methyl", "ethyl", "butyl", true, "Methylethylpropylamin", false},
      // A fragment may be longer than the reduced name.
      {"abcdef", "", "", false, "a-b-c", false},
      // Reduced search: the fragments are not reduced themselves.
      {"2-hexanon", "", "", false, "5-Methyl-2-hexanon", false},
      {"2-hexanon", "", "", true, "5-Methyl-2-hexanon", true},
  };
  for (const Case& c : cases) {
    app::FragmentMatcher m;
    app::PrepareMatcher(m, c.f1, c.f2, c.f3, c.exact);
    EXPECT_EQ(app::NameMatches(m, Padded(c.name)), c.match)
        << c.f1 << "/" << c.f2 << "/" << c.f3 << (c.exact ? " exact " : " reduced ") << c.name;
  }
}

TEST(NameMatches, AFullNameWithoutBlankNeedsEveryFragment) {
  std::string full(60, 'x');
  full.replace(10, 6, "methyl");
  for (bool exact : {true, false}) {
    app::FragmentMatcher m;
    app::PrepareMatcher(m, "methyl", "", "", exact);
    EXPECT_FALSE(app::NameMatches(m, full)) << exact;  // the empty second one is a blank
    app::PrepareMatcher(m, "methyl", "xx", "x", exact);
    EXPECT_TRUE(app::NameMatches(m, full)) << exact;
    app::PrepareMatcher(m, "xxx ", "xx", "x", exact);  // "xxx#"
    EXPECT_FALSE(app::NameMatches(m, full)) << exact;
  }
}

TEST(NameMatches, TheTablesFollowTheCaseConversion) {
  // Every code page 437 character: the prepared tables give what the
  // character-by-character rule gives.
  app::FragmentMatcher m;
  app::PrepareMatcher(m, "x", "", "", true);
  for (int b = 1; b < 256; ++b) {
    std::string ch(1, static_cast<char>(b));
    EXPECT_EQ(m.lower[b], static_cast<uint8_t>(screen::LowerStr(ch)[0])) << b;
    std::string reduced = app::ReducedName(ch);
    EXPECT_EQ(m.reduced[b], reduced.empty() ? 0 : static_cast<uint8_t>(reduced[0])) << b;
  }
}

// The comparison as the rule states it, one character at a time.
bool PlainMatch(const std::string& f1, const std::string& f2, const std::string& f3, bool exact,
                const std::string& name) {
  std::string compared = exact ? screen::LowerStr(name) : app::ReducedName(name);
  for (const std::string& f :
       {f1, f2.empty() ? std::string(" ") : f2, f3.empty() ? std::string(" ") : f3}) {
    if (compared.find(f) == std::string::npos) return false;
  }
  return true;
}

TEST(NameMatches, AgreesWithThePlainRuleOnMixedNames) {
  // Names of characters around the case boundaries ("@" "A" "Z" "[", "`" "a"
  // "z" "{"), umlauts of both cases, other codes above 7Fh, digits and
  // blanks, at every position of the eight-character blocks; fragments taken
  // from the names themselves so that about half of them are found.
  const std::string alphabet = std::string("@AZ[`az{09 -") + cp437("ÄäÖöÜüßé") + "\x7f\xff";
  uint64_t seed = 12345;
  auto next = [&seed](uint64_t bound) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return (seed >> 33) % bound;
  };
  int found = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string name;
    std::size_t length = next(61);
    for (std::size_t i = 0; i < length; ++i) name += alphabet[next(alphabet.size())];
    name.resize(60, ' ');
    bool exact = next(2) == 0;
    std::string source = exact ? screen::LowerStr(name) : app::ReducedName(name);
    std::string f1 = source.substr(next(source.size() + 1), 1 + next(6));
    if (next(4) == 0 && !f1.empty()) f1[0] = alphabet[next(alphabet.size())];
    if (f1.empty()) f1 = "a";
    std::string f2 = next(3) == 0 ? std::string() : source.substr(next(source.size() + 1), next(4));
    app::FragmentMatcher m;
    app::PrepareMatcher(m, f1, f2, "", exact);
    bool expected = PlainMatch(f1, f2, "", exact, name);
    found += expected;
    ASSERT_EQ(app::NameMatches(m, name), expected)
        << (exact ? "exact [" : "reduced [") << name << "] [" << f1 << "] [" << f2 << "]";
  }
  EXPECT_GT(found, 500);
  EXPECT_LT(found, 2500);
}

class FragmentSearchTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    Open(
        {
            {"   110-12-3", "C7 H14 O", "114.190", ""},
            {"   540-88-5", "C6 H12 O2", "116.160", ""},
            {"   589-34-4", "C7 H16", "100.200", ""},
            {"   597-96-6", "C7 H16 O", "116.200", ""},
            {"    60-29-7", "C4 H10 O", "74.120", ""},
            {"    64-17-5", "C2 H6 O", "46.070", ""},
        },
        {
            {"   597-96-6", "Methylhexanol"},
            {"   110-12-3", "5-Methyl-2-hexanon"},
            {"   540-88-5", cp437("Essigsäure-tert.-butylester")},
            {"   589-34-4", "Methylhexan"},
            {"    60-29-7", cp437("Diäthyläther")},
            {"    60-29-7", "Ethylether"},
            {"    64-17-5", "Ethanol"},
            {"    64-17-5", "Ethylalkohol"},
            {"    64-17-5", cp437("Äthylalkohol")},
            {"           ", "Ethyl ohne Nummer"},
        });
  }
  // The form: three fragments, then the exact flag ("\r" keeps J).
  static std::string Form(const std::string& f1, const std::string& f2 = "",
                          const std::string& f3 = "", const std::string& flag = "\r") {
    return f1 + "\r" + f2 + "\r" + f3 + "\r" + flag;
  }
  void Search(const std::string& keys) { RunUntilKeysRunOut(app::FragmentSearch, keys); }
};

TEST_F(FragmentSearchTest, FormWithPromptsPerField) {
  Search("");
  EXPECT_EQ(Row(4), cp437("                   │ V O R E L I S   Suchen nach Fragmenten │").str());
  EXPECT_EQ(TextAt(40, 10, 20), "Exakte Suche J/N   J");
  EXPECT_EQ(TextAt(15, 23, 44), "   Bitte das erste Suchfragment eingeben    ");
  const uint8_t key = 0 + 16 * 2;
  EXPECT_EQ(AttrAt(15, 23), key);
  EXPECT_EQ(AttrAt(58, 23), key);
  Search("\r");
  EXPECT_EQ(TextAt(15, 23, 44), "   Bitte das zweite Suchfragment eingeben   ");
  Search("\r\r");
  EXPECT_EQ(TextAt(15, 23, 44), "   Bitte das dritte Suchfragment eingeben   ");
  Search("\r\r\r");
  EXPECT_EQ(TextAt(15, 23, 44), cp437(" J für exakte Suche, N für reduzierte Suche ").str());
}

TEST_F(FragmentSearchTest, SubstancesAreFoundInCasOrderAndCountedOnce) {
  Search(Form("ETHYL"));
  // Ethanol has three names with "ethyl"; the name without a number is never counted.
  EXPECT_EQ(Found(), (std::vector<std::string>{"    60-29-7", "    64-17-5", "   110-12-3",
                                               "   589-34-4", "   597-96-6"}));
  EXPECT_EQ(TextAt(1, 2, 9), " 1 von  5");
  // The names of the first one, 60-29-7, in key order.
  EXPECT_EQ(Row(5), cp437("         Diäthyläther").str());
  EXPECT_EQ(Row(6), "         Ethylether");
}

TEST_F(FragmentSearchTest, ExactAndReducedSearch) {
  struct Case {
    std::string keys;
    std::vector<std::string> found;
  } cases[] = {
      {Form("Methylhexanon"), {}},
      {Form("Methylhexanon", "", "", "N"), {"   110-12-3"}},
      {Form("methyl", "hexan"), {"   110-12-3", "   589-34-4", "   597-96-6"}},
      {Form("hexan#"), {"   589-34-4"}},
      {Form(cp437("säuretertbutylester"), "", "", "n"), {"   540-88-5"}},
      {Form(cp437("ÄTHYL")), {"    60-29-7", "    64-17-5"}},
      {Form("alkohol", "", "ethyl"), {"    64-17-5"}},
      // PgUp in the form starts the search as Enter in the last field does.
      {"hexanol" + F(platform::scan::PgUp), {"   597-96-6"}},
  };
  for (const Case& c : cases) {
    Search(c.keys);
    EXPECT_EQ(Found(), c.found) << c.keys;
  }
}

TEST_F(FragmentSearchTest, NothingFound) {
  Search(Form("Benzol"));
  EXPECT_EQ(TextAt(10, 17, 54), "Diese Fragmente wurden in der Datenbank nicht gefunden");
  const uint8_t alert = 4 + 16 * 15;
  EXPECT_EQ(AttrAt(5, 17), alert);
  EXPECT_EQ(AttrAt(68, 17), alert);
  EXPECT_NE(AttrAt(69, 17), alert);
  EXPECT_EQ(Row(23), "");  // the prompt line is gone
  // The scale window is closed again.
  EXPECT_EQ(windows::state.scale.ScaleOpen, false);
  RunToEnd(app::FragmentSearch, Form("Benzol") + "x");
}

TEST_F(FragmentSearchTest, EmptyFirstFragment) {
  for (std::string keys : {Form(""), Form("   ", "ethyl"), Form("", "", "", "N")}) {
    Search(keys);
    EXPECT_EQ(Row(17), "                  Kein erstes Suchkriterium eingegeben") << keys;
    const uint8_t alert = 4 + 16 * 15;
    EXPECT_EQ(AttrAt(14, 17), alert);
    EXPECT_EQ(AttrAt(59, 17), alert);
    EXPECT_NE(AttrAt(60, 17), alert);
    EXPECT_FALSE(ScreenShows("Fragmente werden gesucht"));
  }
}

TEST_F(FragmentSearchTest, EscAndCtrlQLeaveTheForm) {
  for (std::string keys : {std::string("ethyl\x1b"), std::string("ethyl\r\x11")}) {
    RunToEnd(app::FragmentSearch, keys);
    EXPECT_FALSE(ScreenShows("Fragmente werden gesucht")) << keys.size();
  }
}

class FragmentLimitTest : public AppTest {
 protected:
  void Database(int substances) {
    std::vector<Substance> master;
    std::vector<TrivialName> names;
    for (int i = 1; i <= substances; ++i) {
      std::string cas = screen::IntToStr(1000 + i, 6) + "-00-0";
      master.push_back({cas, "C H4", "16.040", ""});
      names.push_back({cas, "Stoff " + std::to_string(i)});
      names.push_back({cas, "Stoff anders " + std::to_string(i)});
    }
    Open(master, names);
  }
};

TEST_F(FragmentLimitTest, TheThirtiethSubstanceStopsTheSearch) {
  Database(30);
  RunUntilKeysRunOut(app::FragmentSearch, "stoff\r\r\r\r");
  EXPECT_EQ(TextAt(10, 17, 24), "Zu viele Matches.....   ");
  EXPECT_EQ(TextAt(10, 19, 29), "Bitte andere Fragmente suchen");
  EXPECT_EQ(app::state.data.FoundCas[29], "  1030-00-0");
  EXPECT_FALSE(windows::state.scale.ScaleOpen);
  RunToEnd(app::FragmentSearch, "stoff\r\r\r\rx");
}

TEST_F(FragmentLimitTest, TwentyNineSubstancesAreAllShown) {
  Database(29);
  RunUntilKeysRunOut(app::FragmentSearch, "stoff\r\r\r\r");
  EXPECT_EQ(TextAt(1, 2, 9), " 1 von 29");
  std::string keys = "stoff\r\r\r\r";
  for (int i = 0; i < 28; ++i) keys += F(platform::scan::F8);
  RunUntilKeysRunOut(app::FragmentSearch, keys);
  EXPECT_EQ(TextAt(1, 2, 9), "29 von 29");
  EXPECT_EQ(Row(5), "         Stoff 29");
  EXPECT_EQ(Row(24), "              Ende der Datei erreicht");
}

}  // namespace
}  // namespace app_test
