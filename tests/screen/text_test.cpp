// Blank strings, trimming, case and character positions.
#include "fixture.h"

namespace screen_test {
namespace {

using TextTest = ScreenTest;

TEST_F(TextTest, SpacesAndReplicateStayWithin255) {
  struct Case {
    char ch;
    int n;
    std::size_t length;
  } cases[] = {{'*', 300, 255}, {'*', 255, 255}, {'-', 3, 3}, {'x', 0, 0}, {'x', -5, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(screen::Replicate(c.ch, c.n), std::string(c.length, c.ch)) << c.n;
    EXPECT_EQ(screen::Spaces(c.n), std::string(c.length, ' ')) << c.n;
  }
}

TEST_F(TextTest, TrimmingRemovesOnlyBlanksAtOneEnd) {
  struct Case {
    std::string in, left, right;
  } cases[] = {
      {"  ab c  ", "ab c  ", "  ab c"}, {"     ", "", ""}, {"", "", ""},
      {"\tx\t", "\tx\t", "\tx\t"},      {"x", "x", "x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(screen::TrimLeft(c.in), c.left) << "[" << c.in << "]";
    EXPECT_EQ(screen::TrimRight(c.in), c.right) << "[" << c.in << "]";
  }
}

TEST_F(TextTest, CaseTablesCoverTheUmlautsOfCodePage437) {
  struct Case {
    std::string lower, upper;
  } cases[] = {
      {"abcxyz", "ABCXYZ"},
      {cp437("äöüñéåçæ"), cp437("ÄÖÜÑÉÅÇÆ")},
      {"0-9 ,.!", "0-9 ,.!"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(screen::UpperStr(c.lower), c.upper);
    EXPECT_EQ(screen::LowerStr(c.upper), c.lower);
    for (std::size_t i = 0; i < c.lower.size(); ++i) {
      EXPECT_EQ(screen::UpCaseChar(c.lower[i]), c.upper[i]) << i;
      EXPECT_EQ(screen::LowCaseChar(c.upper[i]), c.lower[i]) << i;
    }
  }
  // Characters without a case partner stay as they are.
  std::string others = cp437("áíóúàèÿ");
  EXPECT_EQ(screen::UpperStr(others), others);
  EXPECT_EQ(screen::LowerStr(cp437("ÄÖÜ")), cp437("äöü").view());
}

TEST_F(TextTest, SharpSBecomesSSOnlyInGerman) {
  struct Case {
    int language;
    std::string upper;
  } cases[] = {{5, "MASS"}, {0, cp437("MAß")}, {3, cp437("MAß")}};
  for (const Case& c : cases) {
    screen::SetLanguage(c.language);
    EXPECT_EQ(screen::UpperStr(cp437("Maß")), c.upper) << c.language;
  }
  screen::SetLanguage(5);
  std::string long_text = std::string(254, 'a') + std::string(cp437("ß"));
  std::string upper = screen::UpperStr(long_text);
  EXPECT_EQ(upper.size(), 255u);
  EXPECT_EQ(upper.back(), 'S');
}

TEST_F(TextTest, CountAndPositionOfACharacter) {
  struct Case {
    int n;
    char ch;
    std::string s;
    int count, position;
  } cases[] = {
      {1, '-', "12-34-5", 2, 3}, {2, '-', "12-34-5", 2, 6}, {3, '-', "12-34-5", 2, 0},
      {0, '-', "12-34-5", 2, 0}, {1, 'x', "", 0, 0},        {4, ' ', "    ", 4, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(screen::CountChar(c.ch, c.s), c.count) << c.s;
    EXPECT_EQ(screen::NthCharPos(c.n, c.ch, c.s), c.position) << c.n << " in " << c.s;
  }
}

}  // namespace
}  // namespace screen_test
