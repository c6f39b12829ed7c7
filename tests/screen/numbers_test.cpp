// Decimal text for numbers and back, under both decimal characters.
#include "fixture.h"
#include "runtime/runtime.h"

namespace screen_test {
namespace {

class NumbersTest : public ScreenTest {
 protected:
  void UseDecimalChar(char decimal) {
    runtime::state.lang.DecimalChar = decimal;
    runtime::state.lang.ThousandsChar = decimal == '.' ? ',' : '.';
  }
};

TEST_F(NumbersTest, StrToIntReadsWhatTheUserTyped) {
  struct Case {
    char decimal;
    std::string text;
    int16_t value;
  } cases[] = {
      {',', "  +1.234", 1234},
      {',', "12 34", 12},
      {',', "abc", 0},
      {',', "99999", 32767},
      {',', "-99999", -32768},
      {',', "1-2", 0},
      {',', "", 0},
      {',', "-", 0},
      {',', "$250", 250},
      {',', "12,5", 12},
      {'.', "1,234", 1234},
      {'.', "12.5", 12},
      {'.', "+  -17", -17},
      {'.', "42x7", 42},
      {'.', "--3", 0},
      {'.', "99999999999999", 32767},
      {'.', "  007", 7},
      {'.', "-32768", -32768},
  };
  for (const Case& c : cases) {
    UseDecimalChar(c.decimal);
    EXPECT_EQ(screen::StrToInt(c.text), c.value) << "[" << c.text << "] with " << c.decimal;
  }
}

TEST_F(NumbersTest, StrToRealReadsWhatTheUserTyped) {
  struct Case {
    char decimal;
    std::string text;
    double value;
  } cases[] = {
      {',', "-,5", -0.5},
      {',', "1.234,56", 1234.56},
      {',', "12-3", 12},
      {',', "-", 0},
      {',', " + 3,25 kg", 3.25},
      {',', "$ 7", 7},
      {',', "5,", 5},
      {',', ",75", 0.75},
      {',', "1,2,3", 1.2},
      {',', "- -2,5", -2.5},
      {'.', "1,234.5", 1234.5},
      {'.', "-.25", -0.25},
      {'.', "3.14159", 3.14159},
      {'.', "abc", 0},
      {'.', "", 0},
      {'.', "1.2.3", 0},
      {'.', "0.001", 0.001},
      {'.', "78.11 g/mol", 78.11},
  };
  for (const Case& c : cases) {
    UseDecimalChar(c.decimal);
    EXPECT_DOUBLE_EQ(screen::StrToReal(c.text), c.value) << "[" << c.text << "] with " << c.decimal;
  }
}

TEST_F(NumbersTest, StrToLongLimitsAndTruncates) {
  struct Case {
    std::string text;
    int32_t value;
  } cases[] = {
      {"123.9", 123},
      {"-123.9", -123},
      {"5000000000", 2147483647},
      {"-5000000000", -2147483647 - 1},
      {"2147483647", 2147483647},
      {"x", 0},
  };
  UseDecimalChar('.');
  for (const Case& c : cases) EXPECT_EQ(screen::StrToLong(c.text), c.value) << c.text;
}

TEST_F(NumbersTest, IntToStrRightAlignsAndGrowsWhenNeeded) {
  struct Case {
    int32_t value;
    int width;
    std::string text;
  } cases[] = {
      {7, 2, " 7"},    {15, 2, "15"}, {123, 2, "123"},
      {-5, 4, "  -5"}, {0, 0, "0"},   {-2147483647 - 1, 1, "-2147483648"},
  };
  for (const Case& c : cases) EXPECT_EQ(screen::IntToStr(c.value, c.width), c.text) << c.value;
  EXPECT_EQ(screen::IntToStr(1, 255).size(), 255u);
}

TEST_F(NumbersTest, RealToStrUsesTheDecimalCharacter) {
  struct Case {
    char decimal;
    double value;
    int width, decimals;
    std::string text;
  } cases[] = {
      {',', 2.5, 6, 2, "  2,50"},    {'.', 2.5, 6, 2, "  2.50"},    {',', 2.5, 6, 0, "     2"},
      {',', 1234.5, 0, 1, "1234,5"}, {',', -0.75, 7, 3, " -0,750"}, {'.', 78.114, 8, 2, "   78.11"},
      {',', 3.0, 1, 4, "3,0000"},
  };
  for (const Case& c : cases) {
    UseDecimalChar(c.decimal);
    EXPECT_EQ(screen::RealToStr(c.value, c.width, c.decimals), c.text) << c.value;
  }
  EXPECT_EQ(screen::RealToStr(1e300, 0, 2).size(), 255u);
}

TEST_F(NumbersTest, RealTextReadsBackUnderEachLanguage) {
  for (int language : {0, 3, 5}) {
    screen::SetLanguage(language);
    for (double value : {0.5, -12.25, 1234.75}) {
      EXPECT_DOUBLE_EQ(screen::StrToReal(screen::RealToStr(value, 10, 2)), value) << language;
    }
  }
}

}  // namespace
}  // namespace screen_test
