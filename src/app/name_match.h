// The comparison of the fragment search: fragments as typed to the text that
// is searched for, the comparison name of the reduced search, and a matcher
// prepared once per search that tests one stored name.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace app {

// A fragment as typed (20 characters) to the text that is searched for:
// lower case, trailing blanks removed, and a "#" at its end turned into a
// blank so that it only matches at the end of a word.
std::string NormaliseFragment(std::string_view typed);
// The comparison name of the reduced search: the name in lower case with
// everything but a-z, ä, ö, ü and blanks removed.
std::string ReducedName(std::string_view name);

// The comparison prepared once per search, so that testing a name costs a
// table look-up per character and three substring searches.
struct FragmentMatcher {
  std::string fragments[3];
  bool exact = true;
  // Folded: ä, ö, ü and ß of the name and of the fragments compared as ae,
  // oe, ue and ss, their capitals as the small letters.
  bool fold = false;
  std::array<uint8_t, 256> lower{};    // each code in lower case
  bool asciiCaseOnly = false;          // below 80h only A-Z change case
  std::array<uint8_t, 256> reduced{};  // the reduced search's character, or 0: dropped
  // A quick test before the comparison name is made: for each of up to two
  // rare letters of the first fragment, the codes that become that letter;
  // a name that holds none of them cannot match.
  struct Probe {
    uint8_t codes[4];
    int count = 0;
  };
  Probe probes[2];
  int probeCount = 0;
};
// Fragments normalised already; an empty second or third one becomes one
// blank. The first one must not be empty. The screens never fold.
void PrepareMatcher(FragmentMatcher& m, const std::string& f1, const std::string& f2,
                    const std::string& f3, bool exact, bool fold = false);
// True when the comparison name of name contains all three fragments.
bool NameMatches(const FragmentMatcher& m, std::string_view name);

}  // namespace app
