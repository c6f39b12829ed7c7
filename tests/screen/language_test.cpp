// The language settings by code, and the date layout.
#include "fixture.h"
#include "runtime/runtime.h"

namespace screen_test {
namespace {

using LanguageTest = ScreenTest;

struct Row {
  std::string trueLetters, falseLetters, logicalLetters, logicalChars;
  char decimal, thousands;
};

void ExpectRow(const Row& want, int code) {
  const runtime::LanguageSettings& lang = runtime::state.lang;
  EXPECT_EQ(lang.TrueLetters, want.trueLetters) << code;
  EXPECT_EQ(lang.FalseLetters, want.falseLetters) << code;
  EXPECT_EQ(lang.LogicalLetters, want.logicalLetters) << code;
  EXPECT_EQ(lang.LogicalChars, want.logicalChars) << code;
  EXPECT_EQ(lang.DecimalChar, want.decimal) << code;
  EXPECT_EQ(lang.ThousandsChar, want.thousands) << code;
}

const Row kEnglish = {"TY", " FN", "FNTYfnty", "NY", '.', ','};
const Row kGerman = {"JR", " FN", "FJNRfjnr", "NJ", ',', '.'};

TEST_F(LanguageTest, EachCodeSetsItsRow) {
  struct Case {
    int code;
    Row row;
    uint8_t language;
  } cases[] = {
      {0, kEnglish, 0},
      {2, kEnglish, 2},
      {3, {"SV", " IN", "INSVinsv", "NS", ',', '.'}, 3},
      {4, {"OV", " IN", "INOVinov", "NO", ',', '.'}, 4},
      {5, kGerman, 5},
      {6, {"SV", " FN", "FNSVfnsv", "NS", ',', '.'}, 6},
      {7, kEnglish, 0},  // unknown codes are code 0
      {255, kEnglish, 0},
      {-1, kEnglish, 0},
  };
  for (const Case& c : cases) {
    screen::SetLanguage(5 - (c.code == 5) * 2);  // start from a different row
    screen::SetLanguage(c.code);
    ExpectRow(c.row, c.code);
    EXPECT_EQ(runtime::state.lang.Language, c.language) << c.code;
    EXPECT_EQ(runtime::state.lang.DateFormat, c.language) << c.code;
  }
}

TEST_F(LanguageTest, CodeOneChangesOnlyTheDateLayout) {
  screen::SetLanguage(5);
  screen::SetLanguage(1);
  ExpectRow(kGerman, 1);
  EXPECT_EQ(runtime::state.lang.Language, 1);
  EXPECT_EQ(runtime::state.lang.DateFormat, 1);
}

TEST_F(LanguageTest, DateFormatAndCentury) {
  struct Case {
    int code;
    uint8_t format;
  } cases[] = {{5, 5}, {0, 0}, {6, 6}, {7, 0}, {200, 0}};
  for (const Case& c : cases) {
    screen::SetDateFormat(c.code);
    EXPECT_EQ(runtime::state.lang.DateFormat, c.format) << c.code;
  }
  screen::SetLanguage(3);
  screen::SetDateFormat(5);
  EXPECT_EQ(runtime::state.lang.Language, 3);
  runtime::state.lang.Century = true;
  screen::SetCenturyOff();
  EXPECT_FALSE(runtime::state.lang.Century);
}

TEST_F(LanguageTest, StartMatchesTheLogicalSettingsToTheLanguage) {
  runtime::state.lang.Language = 5;
  runtime::state.lang.DateFormat = 5;
  screen::Start();
  ExpectRow(kGerman, 5);
}

}  // namespace
}  // namespace screen_test
