// The busy indicator: its symbols, its cell, the text window and the mode of
// coordinates.
#include "dbf_test_support.h"
#include "platform/platform.h"
#include "platform/video.h"
#include "runtime/runtime.h"

namespace dbf_test {
namespace {

uint8_t CharAt(int column, int row) {
  return platform::VideoMemory()[((row - 1) * 80 + (column - 1)) * 2];
}
uint8_t AttrAt(int column, int row) {
  return platform::VideoMemory()[((row - 1) * 80 + (column - 1)) * 2 + 1];
}
void Fill(uint8_t ch, uint8_t attr) {
  for (int i = 0; i < platform::kVideoBytes; i += 2) {
    platform::VideoMemory()[i] = ch;
    platform::VideoMemory()[i + 1] = attr;
  }
}

using SpinnerTest = DbfTest;

TEST_F(SpinnerTest, TurnsClockwiseInItsCell) {
  Fill('.', 0x1E);
  dbf::SpinnerStep();  // not visible: nothing drawn
  EXPECT_EQ(CharAt(80, 1), '.');
  dbf::SpinnerOn();
  for (uint8_t symbol : {0x1F, 0x11, 0x1E, 0x10, 0x1F}) {
    dbf::SpinnerStep();
    EXPECT_EQ(CharAt(80, 1), symbol);
    EXPECT_EQ(AttrAt(80, 1), 0x1E);  // the colour stays
  }
  dbf::SpinnerOff();
  dbf::SpinnerStep();
  EXPECT_EQ(CharAt(80, 1), 0x1F);  // the last symbol stays on the screen
}

TEST_F(SpinnerTest, MovesAndBlanksItsOldCell) {
  Fill('.', 0x07);
  dbf::SpinnerOn();
  dbf::SpinnerStep();
  dbf::SpinnerAt(45, 10);
  EXPECT_EQ(CharAt(80, 1), ' ');
  EXPECT_EQ(CharAt(45, 10), 0x10);
  dbf::SpinnerStep();  // the phase goes on from where it was
  EXPECT_EQ(CharAt(45, 10), 0x11);
  dbf::SpinnerOff();
  dbf::SpinnerAt(80, 1);  // invisible: neither cell changes
  EXPECT_EQ(CharAt(45, 10), 0x11);
  EXPECT_EQ(CharAt(80, 1), ' ');
  EXPECT_EQ(dbf::state.SpinnerColumn, 80);
  EXPECT_EQ(dbf::state.SpinnerRow, 1);
}

TEST_F(SpinnerTest, CellByModeWindowAndClamping) {
  struct Case {
    bool rowColMode;
    int window[4];  // text window: left, top, right, bottom (1-based)
    int a, b;
    int column, row;
  };
  const Case cases[] = {
      {false, {1, 1, 80, 25}, 45, 10, 45, 10}, {false, {1, 1, 80, 25}, 0, 0, 1, 1},
      {false, {1, 1, 80, 25}, 100, 3, 80, 3},  {true, {1, 1, 80, 25}, 4, 44, 45, 5},
      {true, {1, 1, 80, 25}, 0, 90, 80, 1},    {false, {11, 6, 60, 20}, 1, 1, 11, 6},
      {false, {11, 6, 60, 20}, 5, 2, 15, 7},   {false, {11, 6, 60, 20}, 70, 2, 11, 6},
  };
  static bool mode = false;
  dbf::state.RowColMode = [] { return mode; };
  for (const Case& c : cases) {
    mode = c.rowColMode;
    platform::ConWindow(c.window[0], c.window[1], c.window[2], c.window[3]);
    platform::ConGotoXY(1, 1);
    platform::SetHardwareCursor(7, 3);
    dbf::SpinnerAt(c.a, c.b);
    EXPECT_EQ(dbf::state.SpinnerColumn, c.column) << c.a << "," << c.b;
    EXPECT_EQ(dbf::state.SpinnerRow, c.row) << c.a << "," << c.b;
    // The cursor is where it was.
    EXPECT_EQ(platform::ConWhereX(), 1);
    EXPECT_EQ(platform::ConWhereY(), 1);
    EXPECT_EQ(platform::state.video.cursorColumn, 7);
    EXPECT_EQ(platform::state.video.cursorRow, 3);
  }
  platform::ConWindow(1, 1, 80, 25);
}

TEST_F(SpinnerTest, EveryRecordReadTurnsIt) {
  Write("S.DBF", {{"A", 'C', 1}}, {{{"a"}}, {{"b"}}, {{"c"}}});
  dbf::USE("s", nullptr, 0);  // reads record 1 while invisible
  dbf::SpinnerOn();
  dbf::SpinnerAt(1, 25);
  dbf::SKIP(2);
  EXPECT_EQ(CharAt(1, 25), 0x11);
  EXPECT_EQ(dbf::state.SpinnerPhase, 2);
  runtime::state.registry.data.SpinnerStep();  // as the index layer calls it
  EXPECT_EQ(CharAt(1, 25), 0x1E);
}

}  // namespace
}  // namespace dbf_test
