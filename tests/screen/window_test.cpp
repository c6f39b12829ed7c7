// Writing relative to the text window, and the coordinate mode.
#include "fixture.h"

namespace screen_test {
namespace {

using WindowTest = ScreenTest;

TEST_F(WindowTest, SayAtWritesInNormalColorRelativeToTheWindowAndMovesTheCursor) {
  screen::state.NormalColor = 0x1E;
  platform::ConWindow(11, 6, 60, 20);
  screen::SayAt(3, 2, "Text");
  EXPECT_EQ(TextAt(12, 7, 6), ".Text.");
  EXPECT_EQ(AttrAt(13, 7), 0x1E);
  EXPECT_EQ(AttrAt(17, 7), 0x01);
  EXPECT_EQ(platform::ConWhereX(), 7);
  EXPECT_EQ(platform::ConWhereY(), 2);
}

TEST_F(WindowTest, SayAtTakesRowZeroAsRowOne) {
  screen::SayAt(5, 0, "top");
  EXPECT_EQ(TextAt(5, 1, 3), "top");
  EXPECT_EQ(platform::ConWhereY(), 1);
}

TEST_F(WindowTest, SayAtWithEmptyTextOnlyMovesTheCursor) {
  screen::SayAt(12, 9, "");
  EXPECT_EQ(TextAt(1, 9, 80), std::string(80, '.'));
  EXPECT_EQ(platform::ConWhereX(), 12);
  EXPECT_EQ(platform::ConWhereY(), 9);
}

TEST_F(WindowTest, SayAtCutsTextAt255Characters) {
  screen::SayAt(1, 1, std::string(300, 'x'));
  EXPECT_EQ(CharAt(15, 4), 'x');  // cell 255
  EXPECT_EQ(CharAt(16, 4), '.');  // cell 256 untouched
}

TEST_F(WindowTest, PaintAttrCombinesWithoutMaskingAndKeepsCharacters) {
  screen::SayAt(10, 5, "abcdef");
  platform::ConWindow(3, 2, 80, 25);
  // Foreground 15 with background 9: 15 + 144 = 9Fh, blink bit included.
  screen::PaintAttr(8, 4, 3, 15, 9);  // absolute (10, 5)
  EXPECT_EQ(TextAt(10, 5, 6), "abcdef");
  EXPECT_EQ(AttrAt(9, 5), 0x01);
  EXPECT_EQ(AttrAt(10, 5), 0x9F);
  EXPECT_EQ(AttrAt(12, 5), 0x9F);
  EXPECT_EQ(AttrAt(13, 5), 0x07);
}

TEST_F(WindowTest, ClearEolBlanksToTheRightEdgeOfTheWindow) {
  struct Case {
    int left, right;  // window columns, 1-based
    int column;       // relative
    int firstBlank, lastBlank;
  } cases[] = {
      {1, 80, 1, 1, 80},
      {1, 80, 75, 75, 80},
      {21, 60, 1, 21, 60},
      {21, 60, 30, 50, 60},
  };
  for (const Case& c : cases) {
    FillScreen('.', 0x01);
    screen::state.NormalColor = 0x2F;
    platform::ConWindow(c.left, 3, c.right, 20);
    screen::ClearEol(c.column, 4);
    int row = 3 + 4 - 1;
    for (int col = 1; col <= 80; ++col) {
      bool blank = col >= c.firstBlank && col <= c.lastBlank;
      EXPECT_EQ(CharAt(col, row), blank ? ' ' : '.') << c.left << "-" << c.right << " col " << col;
      EXPECT_EQ(AttrAt(col, row), blank ? 0x2F : 0x01) << col;
    }
    EXPECT_EQ(CharAt(c.firstBlank, row + 1), '.');
    EXPECT_EQ(platform::ConWhereX(), c.column);
    EXPECT_EQ(platform::ConWhereY(), 4);
  }
}

TEST_F(WindowTest, WindowWidthFollowsTheTextWindow) {
  EXPECT_EQ(screen::WindowWidth(), 80);
  platform::ConWindow(5, 1, 44, 10);
  EXPECT_EQ(screen::WindowWidth(), 40);
  EXPECT_EQ(screen::ScreenRows(), 25);
}

TEST_F(WindowTest, RowColModeConvertsZeroBasedRowColumnAndClamps) {
  struct Case {
    int first, second;  // zero-based row, column as given
    int column, row;    // 1-based result
  } cases[] = {
      {0, 0, 1, 1},   {5, 90, 80, 6},  {24, 79, 80, 25},   {30, 3, 4, 25},
      {-3, -2, 1, 1}, {9, 19, 20, 10}, {255, 255, 80, 25},
  };
  screen::SetRowColMode(1);
  for (const Case& c : cases) {
    int a = c.first, b = c.second;
    screen::ApplyRowColMode(a, b);
    EXPECT_EQ(a, c.column) << c.first << "," << c.second;
    EXPECT_EQ(b, c.row) << c.first << "," << c.second;
  }
  screen::SetRowColMode(0);
  int a = 5, b = 90;
  screen::ApplyRowColMode(a, b);
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 90);
}

TEST_F(WindowTest, RowColModeAppliesToSayAtPaintAttrAndClearEol) {
  screen::SetRowColMode(1);
  screen::SayAt(0, 0, "A");
  screen::SayAt(5, 90, "B");
  EXPECT_EQ(CharAt(1, 1), 'A');
  EXPECT_EQ(CharAt(80, 6), 'B');
  screen::PaintAttr(2, 9, 2, 4, 1);  // row 3, columns 10-11
  EXPECT_EQ(AttrAt(10, 3), 0x14);
  EXPECT_EQ(AttrAt(11, 3), 0x14);
  EXPECT_EQ(AttrAt(12, 3), 0x01);
  screen::ClearEol(7, 77);  // row 8 from column 78
  EXPECT_EQ(TextAt(76, 8, 5), "..   ");
}

TEST_F(WindowTest, SetRowColModeMovesTheStatusRow) {
  struct Case {
    uint8_t before;
    int mode;
    bool modeOn;
    uint8_t after;
  } cases[] = {
      {1, 1, true, 0},                     // switched on: zero-based numbering
      {0, 1, true, 1},                     // on, but nothing left to decrease
      {1, 0, false, 2}, {5, 2, false, 6},  // only 1 switches the mode on
      {7, 1, true, 6},
  };
  EXPECT_EQ(screen::state.StatusRow, 1);
  for (const Case& c : cases) {
    screen::state.StatusRow = c.before;
    screen::SetRowColMode(c.mode);
    EXPECT_EQ(screen::state.RowColMode, c.modeOn) << c.mode;
    EXPECT_EQ(screen::state.StatusRow, c.after) << int(c.before) << " mode " << c.mode;
  }
}

}  // namespace
}  // namespace screen_test
