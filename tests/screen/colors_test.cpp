// The colour settings and the colour stack.
#include "fixture.h"
#include "platform/platform.h"
#include "runtime/runtime.h"

namespace screen_test {
namespace {

using ColorsTest = ScreenTest;

TEST_F(ColorsTest, SetColorsFollowsTheConsoleColourRules) {
  struct Case {
    int fg, bg, efg, ebg;
    uint8_t normal, enhanced;
  } cases[] = {
      {14, 1, 0, 7, 0x1E, 0x70},
      {7, 0, 15, 4, 0x07, 0x4F},
      {31, 9, 16, 15, 0x9F, 0xF0},  // above 15: low nibble plus blink; background low 3 bits
      {128 + 2, 8, 23, 3, 0x82, 0xB7},
  };
  for (const Case& c : cases) {
    screen::SetColors(c.fg, c.bg, c.efg, c.ebg);
    EXPECT_EQ(screen::state.NormalColor, c.normal) << c.fg << "/" << c.bg;
    EXPECT_EQ(screen::state.EnhancedColor, c.enhanced) << c.efg << "/" << c.ebg;
    EXPECT_EQ(platform::state.textWindow.textAttr, c.normal);
  }
}

TEST_F(ColorsTest, GetColorsReturnsTheNibblesWithBlinkInTheBackground) {
  screen::SetColors(31, 1, 0, 7);
  uint8_t fg = 0, bg = 0, efg = 0, ebg = 0;
  screen::GetColors(fg, bg, efg, ebg);
  EXPECT_EQ(fg, 15);
  EXPECT_EQ(bg, 9);
  EXPECT_EQ(efg, 0);
  EXPECT_EQ(ebg, 7);
}

TEST_F(ColorsTest, SetGetColorCombinesWithoutMasking) {
  screen::SetGetColor(4, 7);
  EXPECT_EQ(screen::state.GetColor, 0x74);
  screen::SetGetColor(14, 12);  // background 12 reaches the blink bit
  EXPECT_EQ(screen::state.GetColor, 0xCE);
}

TEST_F(ColorsTest, PopColorsBringsBackAllFourValuesLevelByLevel) {
  screen::SetColors(14, 1, 0, 7);
  screen::SetGetColor(15, 4);
  platform::ConSetTextAttr(0x3C);  // the console attribute is saved on its own
  std::size_t freeBefore = platform::MaxAvail();

  screen::PushColors();
  screen::SetColors(2, 0, 1, 3);
  screen::SetGetColor(0, 0);
  screen::PushColors();
  screen::SetColors(5, 5, 5, 5);
  EXPECT_LT(platform::MaxAvail(), freeBefore);

  screen::PopColors();
  EXPECT_EQ(screen::state.NormalColor, 0x02);
  EXPECT_EQ(screen::state.EnhancedColor, 0x31);
  EXPECT_EQ(screen::state.GetColor, 0);
  EXPECT_EQ(platform::state.textWindow.textAttr, 0x02);

  screen::PopColors();
  EXPECT_EQ(screen::state.NormalColor, 0x1E);
  EXPECT_EQ(screen::state.EnhancedColor, 0x70);
  EXPECT_EQ(screen::state.GetColor, 0x4F);
  EXPECT_EQ(platform::state.textWindow.textAttr, 0x3C);
  EXPECT_EQ(screen::state.ColorStack.get(), nullptr);
  EXPECT_EQ(platform::MaxAvail(), freeBefore);
}

TEST_F(ColorsTest, PopColorsOnAnEmptyStackReportsAndKeepsTheSettings) {
  runtime::state.errors.HaltOnError = false;
  screen::SetColors(14, 1, 0, 7);
  screen::PopColors();
  EXPECT_EQ(runtime::state.errors.ErrorCode, 217);
  EXPECT_EQ(runtime::state.errors.ErrorText, cp437("Leeres Farben Stack [PopColors]").view());
  EXPECT_EQ(screen::state.NormalColor, 0x1E);
  EXPECT_EQ(screen::state.EnhancedColor, 0x70);
}

TEST_F(ColorsTest, PopColorsRightAfterStartHaltsWithCode217) {
  try {
    screen::PopColors();
    FAIL() << "no halt";
  } catch (const platform::ProgramHalted& halted) {
    EXPECT_EQ(halted.code, 217);
  }
}

TEST_F(ColorsTest, PushColorsWithoutMemoryReportsAndPushesNothing) {
  runtime::state.errors.HaltOnError = false;
  screen::SetColors(14, 1, 0, 7);
  platform::SetMemoryLimit(0);
  screen::PushColors();
  EXPECT_EQ(runtime::state.errors.ErrorCode, 217);
  EXPECT_EQ(runtime::state.errors.ErrorText, "[PushColors]");
  EXPECT_EQ(screen::state.ColorStack.get(), nullptr);

  platform::SetMemoryLimit(platform::kDefaultMemoryLimit);
  runtime::state.errors.ErrorCode = 0;
  screen::PopColors();
  EXPECT_EQ(runtime::state.errors.ErrorCode, 217);  // still empty
}

}  // namespace
}  // namespace screen_test
