// The folded name comparison of the queries: ae, oe, ue and ss match ä, ö,
// ü and ß both ways, capital umlauts as small ones, in the exact and the
// reduced comparison; without folding the comparison is the screen's.
#include "app/name_match.h"
#include "app_fixture.h"

namespace app_test {
namespace {

bool Matches(const std::string& typed, const std::string& name, bool exact, bool fold) {
  std::string padded = typed;
  padded.resize(20, ' ');
  app::FragmentMatcher m;
  app::PrepareMatcher(m, app::NormaliseFragment(padded), "", "", exact, fold);
  std::string stored = name;
  stored.resize(60, ' ');
  return app::NameMatches(m, stored);
}

TEST(QueryFold, UmlautsAndSharpSMatchTheirTwoLetterForms) {
  struct Case {
    std::string fragment, name;
    bool exact, folded, plain;  // matches with and without folding
  } cases[] = {
      {"aethanol", cp437("Äthanol"), true, true, false},
      {cp437("äthanol"), "Aethanol", true, true, false},
      {cp437("ÄTHANOL"), cp437("äthanol"), true, true, true},
      {cp437("äthanol"), cp437("ÄTHANOL"), true, true, true},
      {"schwefelsaeure", cp437("Schwefelsäure"), true, true, false},
      {cp437("schwefelsäure"), "SCHWEFELSAEURE", true, true, false},
      {"oel", cp437("Öl"), true, true, false},
      {cp437("Ö"), "Oel", true, true, false},
      {"ue", cp437("Ü"), true, true, false},
      {cp437("Ü"), "Thue", true, true, false},
      {"strasse", cp437("Straße"), true, true, false},
      {cp437("straße"), "STRASSE", true, true, false},
      {cp437("ß"), "Fuss", true, true, false},
      {"fuss#", cp437("Fuß Bad"), true, true, false},  // the word end after the fold
      {"fus#", cp437("Fuß Bad"), true, false, false},  // ß is two letters, not one
      {"ae", "Ethan", true, false, false},             // only what stands for ä
      {"a", cp437("Äthan"), true, true, true},         // a against the a of ae
      {"e", cp437("Äthan"), true, true, false},        // the e of ae: "aethan"
      {"aeth", cp437("Äthan"), true, true, false},
      // The reduced comparison drops ß; folded it is ss first.
      {"strasse", cp437("Stra-ße"), false, true, false},
      {"schwefelsaeure", cp437("Schwefel-säure, konz."), false, true, false},
      {cp437("säure"), "SAEURE", false, true, false},
      {"methanol", "Methanol", true, true, true},
  };
  screen::SetLanguage(5);
  for (const Case& c : cases) {
    EXPECT_EQ(Matches(c.fragment, c.name, c.exact, true), c.folded)
        << c.fragment << " ~ " << c.name << (c.exact ? " exact" : " reduced");
    EXPECT_EQ(Matches(c.fragment, c.name, c.exact, false), c.plain)
        << c.fragment << " ~ " << c.name << (c.exact ? " exact" : " reduced") << " unfolded";
  }
}

}  // namespace
}  // namespace app_test
