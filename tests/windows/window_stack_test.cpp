// The window stack: saved rectangles come back exactly, nested windows close
// in reverse order, and memory shortages behave as the callers rely on.
#include <gtest/gtest.h>

#include "platform/cp437.h"
#include "runtime/runtime.h"
#include "windows_fixture.h"

namespace windows_test {
namespace {

using WindowStackTest = WindowsTest;

TEST_F(WindowStackTest, PushDrawPopRestoresExactlyTheRectangle) {
  const Screen before = Snapshot();
  windows::PushWindow(10, 5, 20, 8);
  ASSERT_EQ(windows::WindowDepth(), 1);
  EXPECT_EQ(windows::state.stack.top->region.cells.size(), 11u * 2 * 4);
  // Draw over the rectangle and a ring of cells around it.
  Paint(9, 4, 21, 9, 'X', 0x4F);
  windows::PopWindow();
  EXPECT_EQ(windows::WindowDepth(), 0);

  int restored = 0;
  for (int row = 4; row <= 9; ++row) {
    for (int column = 9; column <= 21; ++column) {
      bool inside = column >= 10 && column <= 20 && row >= 5 && row <= 8;
      int cell = screen::CellIndex(column, row) * 2;
      if (inside) {
        EXPECT_EQ(CharAt(column, row), before[cell]) << column << "," << row;
        EXPECT_EQ(AttrAt(column, row), before[cell + 1]) << column << "," << row;
        ++restored;
      } else {
        // The ring was never saved, so it keeps what was drawn.
        EXPECT_EQ(CharAt(column, row), 'X') << column << "," << row;
        EXPECT_EQ(AttrAt(column, row), 0x4F) << column << "," << row;
      }
    }
  }
  EXPECT_EQ(restored, 44);
}

TEST_F(WindowStackTest, NestedWindowsCloseInReverseOrder) {
  const Screen before = Snapshot();
  windows::PushWindow(5, 3, 30, 10);
  Paint(5, 3, 30, 10, 'A', 0x1E);
  const Screen withOuter = Snapshot();
  windows::PushWindow(20, 8, 60, 15);
  Paint(20, 8, 60, 15, 'B', 0x2F);
  EXPECT_EQ(windows::WindowDepth(), 2);

  windows::PopWindow();  // the inner window goes first
  EXPECT_EQ(Snapshot(), withOuter);
  windows::PopWindow();
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(windows::WindowDepth(), 0);
}

TEST_F(WindowStackTest, PushAndPopGiveBackAllMemory) {
  const std::size_t inUse = MemoryInUse();
  windows::PushWindow(1, 1, 80, 25);
  EXPECT_GE(MemoryInUse(), inUse + 4000);
  windows::PushWindow(2, 2, 3, 3);
  windows::PopWindow();
  windows::PopWindow();
  EXPECT_EQ(MemoryInUse(), inUse);
}

TEST_F(WindowStackTest, PopOnEmptyStackRaises218) {
  EXPECT_EQ(runtime::WithoutHalt([] { windows::PopWindow(); }), 218);
  EXPECT_EQ(runtime::state.errors.ErrorText, "Empty Window Stack [PopWindow]");
  // With the halt on, the program ends with the code as its status.
  try {
    windows::PopWindow();
    ADD_FAILURE() << "no halt";
  } catch (const platform::ProgramHalted& h) {
    EXPECT_EQ(h.code, 218);
  }
}

TEST_F(WindowStackTest, PopAfterPushesDrainsToEmptyStackError) {
  windows::PushWindow(1, 1, 2, 2);
  windows::PopWindow();
  EXPECT_EQ(runtime::WithoutHalt([] { windows::PopWindow(); }), 218);
}

TEST_F(WindowStackTest, WindowWhoseCellsDoNotFitIsSilentlyNotPushed) {
  windows::PushWindow(1, 1, 5, 5);
  const Screen before = Snapshot();
  // Room for an entry, not for the 44 x 2 bytes of cells.
  platform::SetMemoryLimit(MemoryInUse() + sizeof(windows::WindowEntry) + 40);
  const std::size_t inUse = MemoryInUse();
  EXPECT_EQ(runtime::WithoutHalt([] { windows::PushWindow(10, 5, 20, 8); }), 0);
  EXPECT_EQ(windows::WindowDepth(), 1);
  EXPECT_EQ(MemoryInUse(), inUse);
  EXPECT_EQ(Snapshot(), before);
  // The next pop restores the window below it.
  platform::SetMemoryLimit(platform::kDefaultMemoryLimit);
  Paint(1, 1, 5, 5, 'Z', 0x07);
  windows::PopWindow();
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(windows::WindowDepth(), 0);
}

TEST_F(WindowStackTest, NoMemoryForTheEntryRaises217) {
  platform::SetMemoryLimit(MemoryInUse() + sizeof(windows::WindowEntry) - 1);
  EXPECT_EQ(runtime::WithoutHalt([] { windows::PushWindow(10, 5, 20, 8); }), 217);
  EXPECT_EQ(runtime::state.errors.ErrorText, cp437("Arbeitsspeicher ungenügend [PushWindow]"));
  EXPECT_EQ(windows::WindowDepth(), 0);
}

// A coordinate of 255 anywhere takes the current text window.
class TextWindowRegionTest : public WindowsTest, public ::testing::WithParamInterface<int> {};

TEST_P(TextWindowRegionTest, SavesTheWholeTextWindow) {
  platform::ConWindow(3, 4, 12, 9);
  int c[4] = {30, 10, 40, 12};
  c[GetParam()] = windows::kTextWindow;
  windows::SavedRegion region;
  windows::SaveRegion(c[0], c[1], c[2], c[3], region);
  EXPECT_EQ(region.left, 3);
  EXPECT_EQ(region.top, 4);
  EXPECT_EQ(region.right, 12);
  EXPECT_EQ(region.bottom, 9);
  EXPECT_EQ(region.cells.size(), 10u * 2 * 6);
  const Screen before = Snapshot();
  Paint(1, 1, 80, 25, '.', 0x07);
  windows::RestoreRegion(region);
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      bool inside = column >= 3 && column <= 12 && row >= 4 && row <= 9;
      int cell = screen::CellIndex(column, row) * 2;
      ASSERT_EQ(CharAt(column, row), inside ? before[cell] : '.') << column << "," << row;
    }
  }
  EXPECT_EQ(region.cells.get(), nullptr);
  EXPECT_EQ(region.cells.size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(EachCoordinate, TextWindowRegionTest, ::testing::Values(0, 1, 2, 3));

TEST_F(WindowStackTest, KeptRegionCanBeRestoredAgain) {
  const Screen before = Snapshot();
  windows::SavedRegion region;
  windows::SaveRegion(30, 10, 50, 14, region);
  region.keep = true;
  for (int round = 0; round < 2; ++round) {
    Paint(30, 10, 50, 14, '#', 0x70);
    windows::RestoreRegion(region);
    EXPECT_EQ(Snapshot(), before) << "round " << round;
  }
  ASSERT_NE(region.cells.get(), nullptr);
  region.keep = false;
  windows::RestoreRegion(region);
  EXPECT_EQ(region.cells.get(), nullptr);
  // Nothing saved: restoring writes nothing.
  Paint(30, 10, 50, 14, '#', 0x70);
  const Screen painted = Snapshot();
  windows::RestoreRegion(region);
  EXPECT_EQ(Snapshot(), painted);
}

TEST_F(WindowStackTest, RegionReachingPastTheScreenKeepsItsVisiblePart) {
  const Screen before = Snapshot();
  windows::PushWindow(75, 22, 82, 26);
  ASSERT_EQ(windows::WindowDepth(), 1);
  const windows::SavedRegion& r = windows::state.stack.top->region;
  EXPECT_EQ(r.right, 80);
  EXPECT_EQ(r.bottom, 25);
  Paint(75, 22, 80, 25, '*', 0x0F);
  windows::PopWindow();
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(WindowStackTest, ExitHandlerDropsWindowsWithoutRestoring) {
  const std::size_t inUse = MemoryInUse();
  windows::PushWindow(10, 5, 20, 8);
  windows::PushWindow(1, 1, 80, 25);
  Paint(1, 1, 80, 25, 'H', 0x0E);  // the halt screen
  const Screen halted = Snapshot();
  EXPECT_THROW(platform::Halt(3), platform::ProgramHalted);
  EXPECT_EQ(windows::WindowDepth(), 0);
  EXPECT_EQ(Snapshot(), halted);
  EXPECT_LE(MemoryInUse(), inUse);
}

}  // namespace
}  // namespace windows_test
