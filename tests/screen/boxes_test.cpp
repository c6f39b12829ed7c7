// Frames, shadows, titles and the opening animation of boxes.
#include <vector>

#include "fixture.h"
#include "platform/platform.h"

namespace screen_test {
namespace {

using BoxesTest = ScreenTest;

// Upper-left, top, upper-right, side, lower-left, bottom, lower-right.
struct Frame {
  uint8_t ul, top, ur, side, ll, bottom, lr;
};

Frame FrameAt(int c1, int r1, int c2, int r2) {
  return {CharAt(c1, r1), CharAt(c1 + 1, r1), CharAt(c2, r1), CharAt(c1, r1 + 1),
          CharAt(c1, r2), CharAt(c1 + 1, r2), CharAt(c2, r2)};
}

void ExpectFrame(const Frame& got, const Frame& want, int style) {
  EXPECT_EQ(got.ul, want.ul) << "style " << style;
  EXPECT_EQ(got.top, want.top) << "style " << style;
  EXPECT_EQ(got.ur, want.ur) << "style " << style;
  EXPECT_EQ(got.side, want.side) << "style " << style;
  EXPECT_EQ(got.ll, want.ll) << "style " << style;
  EXPECT_EQ(got.bottom, want.bottom) << "style " << style;
  EXPECT_EQ(got.lr, want.lr) << "style " << style;
}

const Frame kSingle = {0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xC4, 0xD9};
const Frame kBlank = {' ', ' ', ' ', ' ', ' ', ' ', ' '};

TEST_F(BoxesTest, EachStyleDrawsItsFrameCharacters) {
  const Frame frames[] = {
      kBlank,
      kSingle,
      {0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xCD, 0xBC},
      {0xDB, 0xDF, 0xDB, 0xDB, 0xDB, 0xDC, 0xDB},
      {0xD6, 0xC4, 0xB7, 0xBA, 0xD3, 0xC4, 0xBD},
      {0xD5, 0xCD, 0xB8, 0xB3, 0xD4, 0xCD, 0xBE},
  };
  screen::state.NormalColor = 0x1E;
  for (int style = 0; style <= 5; ++style) {
    FillScreen('.', 0x01);
    screen::DrawFrame(10, 5, 30, 12, static_cast<uint8_t>(style), "");
    ExpectFrame(FrameAt(10, 5, 30, 12), frames[style], style);
    EXPECT_EQ(CharAt(30, 11), frames[style].side) << style;  // right side
    EXPECT_EQ(CharAt(29, 12), frames[style].bottom) << style;
    EXPECT_EQ(AttrAt(30, 12), 0x1E);
    EXPECT_EQ(TextAt(11, 8, 19), std::string(19, ' ')) << style;  // cleared inside
    EXPECT_EQ(AttrAt(20, 8), 0x1E);
    EXPECT_EQ(CharAt(9, 8), '.');
    EXPECT_EQ(CharAt(31, 8), '.');
    EXPECT_EQ(CharAt(20, 13), '.');
    EXPECT_EQ(AttrAt(31, 8), 0x01);  // no shadow asked for
  }
}

TEST_F(BoxesTest, WithoutClearBoxesTheInsideStays) {
  screen::state.ClearBoxes = false;
  screen::DrawFrame(10, 5, 30, 12, 2, "");
  EXPECT_EQ(TextAt(11, 8, 19), std::string(19, '.'));
  EXPECT_EQ(AttrAt(11, 8), 0x01);
  EXPECT_EQ(CharAt(10, 5), 0xC9);
}

TEST_F(BoxesTest, ShadowWidthDependsOnTheRightEdge) {
  struct Case {
    int column1, column2;
    int right;   // shadow cells right of the box
    int bottom;  // shadow cells on the row below
  } cases[] = {
      {10, 40, 2, 31}, {50, 78, 2, 29}, {50, 79, 1, 29},
      {50, 80, 0, 29}, {78, 80, 0, 1},  {79, 80, 0, 0},
  };
  screen::state.ShadowColor = 0x08;
  for (const Case& c : cases) {
    FillScreen('.', 0x01);
    screen::DrawFrame(c.column1, 4, c.column2, 10, 1 + screen::kStyleShadow, "");
    for (int row = 3; row <= 12; ++row) {
      for (int col = 1; col <= 80; ++col) {
        bool inBox = col >= c.column1 && col <= c.column2 && row >= 4 && row <= 10;
        bool rightShadow = col > c.column2 && col <= c.column2 + c.right && row >= 5 && row <= 11;
        bool bottomShadow = row == 11 && col >= c.column1 + 2 && col < c.column1 + 2 + c.bottom;
        if (inBox) continue;
        uint8_t want = rightShadow || bottomShadow ? 0x08 : 0x01;
        EXPECT_EQ(AttrAt(col, row), want)
            << c.column1 << "-" << c.column2 << " at " << col << "," << row;
        EXPECT_EQ(CharAt(col, row), '.');  // the text under a shadow stays
      }
    }
  }
}

TEST_F(BoxesTest, BoxOnTheLastRowHasNoBottomShadow) {
  screen::DrawFrame(10, 20, 30, 25, 1 + screen::kStyleShadow, "");
  for (int row = 21; row <= 25; ++row) {
    EXPECT_EQ(AttrAt(31, row), 0x08) << row;
    EXPECT_EQ(AttrAt(32, row), 0x08) << row;
  }
  EXPECT_EQ(AttrAt(31, 20), 0x01);
  EXPECT_EQ(AttrAt(33, 25), 0x01);
  // The row above the box is untouched, so nothing wrapped round.
  for (int col = 1; col <= 80; ++col) EXPECT_EQ(AttrAt(col, 19), 0x01) << col;
}

TEST_F(BoxesTest, UnknownStylesDrawTheSingleFrameWithoutShadow) {
  struct Case {
    int style;
    bool frame;
    bool shadow;
  } cases[] = {
      {9, true, false},       {9 + 128, true, false}, {6, true, false},  {127, true, false},
      {0 + 128, false, true}, {2 + 128, true, true},  {65, true, false},
  };
  for (const Case& c : cases) {
    FillScreen('.', 0x01);
    screen::DrawFrame(20, 5, 40, 10, static_cast<uint8_t>(c.style), "");
    if (c.frame && c.style % 128 != 2) ExpectFrame(FrameAt(20, 5, 40, 10), kSingle, c.style);
    if (!c.frame) ExpectFrame(FrameAt(20, 5, 40, 10), kBlank, c.style);
    EXPECT_EQ(AttrAt(41, 6) == 0x08, c.shadow) << c.style;
    EXPECT_EQ(AttrAt(25, 11) == 0x08, c.shadow) << c.style;
  }
}

TEST_F(BoxesTest, TitlesAreCentredAndCutToTheBoxWidth) {
  struct Case {
    int column1, column2;
    std::string title;
    int at;  // first column of the title
    std::string shown;
  } cases[] = {
      {10, 30, "Titel", 18, "Titel"},                  // 10 + 1 + (20 - 5) div 2
      {10, 31, "Titel", 19, "Titel"},                  // 10 + 1 + 16 div 2
      {10, 20, "Ein langer Titel", 11, "Ein langer"},  // cut to 20 - 10 characters
      {10, 15, "ABCDEFGH", 11, "ABCDE"},
  };
  screen::state.NormalColor = 0x17;
  for (const Case& c : cases) {
    FillScreen('.', 0x01);
    screen::DrawFrame(c.column1, 3, c.column2, 8, 1, c.title);
    EXPECT_EQ(TextAt(c.at, 3, static_cast<int>(c.shown.size())), c.shown) << c.title;
    EXPECT_EQ(CharAt(c.at - 1, 3), c.at - 1 == c.column1 ? 0xDA : 0xC4) << c.title;
    // A cut title reaches column2 and covers the upper-right corner.
    int after = c.at + static_cast<int>(c.shown.size());
    uint8_t next = after > c.column2 ? '.' : after == c.column2 ? 0xBF : 0xC4;
    EXPECT_EQ(CharAt(after, 3), next) << c.title;
    EXPECT_EQ(AttrAt(c.at, 3), 0x17);
  }
}

TEST_F(BoxesTest, DrawFrameLeavesTheWindowAndSetsTheConsoleAttribute) {
  platform::ConWindow(5, 5, 50, 20);
  platform::ConSetTextAttr(0x4F);
  screen::state.NormalColor = 0x1E;
  screen::DrawFrame(1, 1, 80, 25, 2, "");
  EXPECT_EQ(platform::state.textWindow.left, 4);
  EXPECT_EQ(platform::state.textWindow.top, 4);
  EXPECT_EQ(platform::state.textWindow.right, 49);
  EXPECT_EQ(platform::state.textWindow.bottom, 19);
  EXPECT_EQ(platform::state.textWindow.textAttr, 0x1E);
  EXPECT_EQ(CharAt(80, 25), 0xBC);
}

// Runs Box and tells how many animation frames it waited for.
int AnimationSteps(uint8_t style) {
  int64_t before = platform::MonotonicMs();
  screen::Box(20, 5, 60, 15, style, "");
  return static_cast<int>((platform::MonotonicMs() - before) / screen::state.ExplodeDelay);
}

TEST_F(BoxesTest, ExplodeModeDecidesTheAnimation) {
  struct Case {
    uint8_t mode;
    uint8_t style;
    bool animates;
  } cases[] = {
      {0, 1, true},  {0, 1 + 64, true}, {1, 1, false}, {1, 1 + 64, false},
      {2, 1, false}, {2, 1 + 64, true}, {2, 64, true}, {2, 64 + 128, true},
  };
  for (const Case& c : cases) {
    FillScreen('.', 0x01);
    screen::state.ExplodeMode = c.mode;
    int steps = AnimationSteps(c.style);
    // This box is reached after nine frames grown from its centre.
    EXPECT_EQ(steps, c.animates ? 9 : 0) << int(c.mode) << "/" << int(c.style);
    // The final box never keeps the animation flag as a style of its own.
    bool frame = (c.style & 63) != 0;
    ExpectFrame(FrameAt(20, 5, 60, 15), frame ? kSingle : kBlank, c.style);
    EXPECT_EQ(AttrAt(61, 6) == 0x08, (c.style & 128) != 0) << int(c.style);
  }
}

TEST_F(BoxesTest, AnimationGrowsFromTheCentre) {
  // Without clearing, the frames of the animation stay visible inside the
  // box: the first one spans (38,9)-(42,10) around the centre (40,10), each
  // step widens it by 2 columns and half a row.
  screen::state.ClearBoxes = false;
  screen::state.ExplodeMode = 0;
  screen::Box(20, 5, 60, 15, 1, "");
  EXPECT_EQ(CharAt(20, 5), 0xDA);
  EXPECT_EQ(CharAt(60, 15), 0xD9);
  EXPECT_EQ(CharAt(42, 10), 0xD9);  // first frame's lower-right corner
  EXPECT_EQ(CharAt(36, 9), 0xDA);   // second frame
  EXPECT_EQ(CharAt(24, 6), 0xDA);   // eighth frame
  EXPECT_EQ(CharAt(40, 10), 0xC4);  // first frame's bottom line through the centre
  EXPECT_EQ(CharAt(37, 10), '.');   // inside the second frame, never drawn on
}

TEST_F(BoxesTest, BoxWithInvertedCornersEnds) {
  screen::state.ExplodeMode = 0;
  screen::Box(60, 15, 20, 5, 1, "");
  EXPECT_EQ(CharAt(60, 15), 0xDA);
}

TEST_F(BoxesTest, BoxKeepsTheCursorAndTheCoordinateMode) {
  platform::ConGotoXY(33, 22);
  screen::SetRowColMode(1);
  screen::state.ExplodeMode = 0;
  screen::Box(4, 9, 14, 49, 2, "");  // zero-based (row, column): columns 10-50, rows 5-15
  EXPECT_EQ(CharAt(10, 5), 0xC9);
  EXPECT_EQ(CharAt(50, 15), 0xBC);
  EXPECT_TRUE(screen::state.RowColMode);
  EXPECT_EQ(platform::ConWhereX(), 33);
  EXPECT_EQ(platform::ConWhereY(), 22);
}

TEST_F(BoxesTest, ClampedBoxAtTheLowerRightCornerCellByCell) {
  // Zero-based (row, column) pairs (19, 60) and (30, 99): rows 20 to 25 (31
  // clamped to the last row), columns 61 to 80 (100 clamped). At column 80
  // and on the last row there is no room for a shadow. The title starts at
  // 61 + 1 + (19 - 5) div 2 = 69.
  screen::state.NormalColor = 0x2E;
  screen::SetRowColMode(1);
  screen::Box(19, 60, 30, 99, 5 + screen::kStyleShadow, "Titel");
  std::vector<uint8_t> want(platform::kColumns * platform::kScreenRows * 2);
  for (std::size_t i = 0; i < want.size(); i += 2) {
    want[i] = '.';
    want[i + 1] = 0x01;
  }
  auto put = [&want](int column, int row, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      int cell = screen::CellIndex(column + static_cast<int>(i), row) * 2;
      want[cell] = static_cast<uint8_t>(text[i]);
      want[cell + 1] = 0x2E;
    }
  };
  put(61, 20, "\xD5" + std::string(18, '\xCD') + "\xB8");
  put(69, 20, "Titel");
  for (int row = 21; row <= 24; ++row) put(61, row, "\xB3" + std::string(18, ' ') + "\xB3");
  put(61, 25, "\xD4" + std::string(18, '\xCD') + "\xBE");
  const uint8_t* cells = platform::VideoMemory();
  for (std::size_t i = 0; i < want.size(); i += 2) {
    int cell = static_cast<int>(i / 2);
    EXPECT_EQ(cells[i], want[i]) << "char at " << cell % 80 + 1 << "," << cell / 80 + 1;
    EXPECT_EQ(cells[i + 1], want[i + 1]) << "attr at " << cell % 80 + 1 << "," << cell / 80 + 1;
  }
  EXPECT_TRUE(screen::state.RowColMode);
}

}  // namespace
}  // namespace screen_test
