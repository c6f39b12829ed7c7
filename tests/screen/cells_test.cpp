// The direct writers, read back from video memory.
#include <vector>

#include "fixture.h"

namespace screen_test {
namespace {

using CellsTest = ScreenTest;

TEST_F(CellsTest, WriteCellsPutsCharactersWithOneAttributeAtTheAbsolutePosition) {
  platform::ConWindow(10, 5, 40, 20);  // the text window does not matter here
  screen::WriteCells("Abc", 3, 7, 0x4E);
  EXPECT_EQ(TextAt(6, 3, 5), ".Abc.");
  EXPECT_EQ(AttrAt(6, 3), 0x01);
  for (int c = 7; c <= 9; ++c) EXPECT_EQ(AttrAt(c, 3), 0x4E) << c;
  EXPECT_EQ(AttrAt(10, 3), 0x01);
  // Byte layout of a PC text screen: character, then attribute.
  EXPECT_EQ(platform::VideoMemory()[((3 - 1) * 80 + 6) * 2], 'A');
  EXPECT_EQ(platform::VideoMemory()[((3 - 1) * 80 + 6) * 2 + 1], 0x4E);
}

TEST_F(CellsTest, TextPastColumn80ContinuesOnTheNextRow) {
  screen::WriteCells("WXYZ", 4, 79, 0x07);
  EXPECT_EQ(TextAt(79, 4, 2), "WX");
  EXPECT_EQ(TextAt(1, 5, 3), "YZ.");
}

TEST_F(CellsTest, WritesOutsideVideoMemoryAreDropped) {
  std::vector<uint8_t> before(platform::VideoMemory(),
                              platform::VideoMemory() + platform::kVideoBytes);
  screen::WriteCells("123", 25, 79, 0x70);  // the third cell would lie past the screen
  EXPECT_EQ(TextAt(79, 25, 2), "12");
  screen::WriteCells("abc", 1, -1, 0x70);  // the first two cells lie before it
  EXPECT_EQ(TextAt(1, 1, 2), "c.");
  EXPECT_EQ(AttrAt(1, 1), 0x70);
  screen::WriteAttrs(5, 26, 1, 0x70);
  screen::WriteCells("zz", 30, 1, 0x70);
  // Nothing else changed: the rest of the screen is as it was.
  int changed = 0;
  for (int i = 0; i < platform::kVideoBytes; ++i)
    changed += platform::VideoMemory()[i] != before[i];
  // "12" and "c": three characters and their three attributes.
  EXPECT_EQ(changed, 6);
}

TEST_F(CellsTest, WriteAttrsChangesOnlyAttributes) {
  screen::WriteCells("Hello", 10, 20, 0x07);
  screen::WriteAttrs(3, 10, 21, 0x1F);
  EXPECT_EQ(TextAt(20, 10, 5), "Hello");
  const uint8_t expected[] = {0x07, 0x1F, 0x1F, 0x1F, 0x07};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(AttrAt(20 + i, 10), expected[i]) << i;
}

TEST_F(CellsTest, SavedCellsRestoreTheScreenExactly) {
  screen::WriteCells("Saved row", 12, 30, 0x3A);
  std::vector<uint8_t> buffer(2 * 20);
  screen::SaveScreenCells(screen::CellIndex(28, 12), buffer.data(), 20);
  EXPECT_EQ(buffer[0], '.');
  EXPECT_EQ(buffer[1], 0x01);
  EXPECT_EQ(buffer[4], 'S');
  EXPECT_EQ(buffer[5], 0x3A);

  FillScreen(' ', 0x07);
  screen::RestoreScreenCells(buffer.data(), screen::CellIndex(28, 12), 20);
  EXPECT_EQ(TextAt(28, 12, 20), "..Saved row.........");
  EXPECT_EQ(AttrAt(30, 12), 0x3A);
  EXPECT_EQ(AttrAt(28, 12), 0x01);
  EXPECT_EQ(AttrAt(48, 12), 0x07);
  // Restored to another place, the same cells appear there.
  screen::RestoreScreenCells(buffer.data(), screen::CellIndex(1, 1), 20);
  EXPECT_EQ(TextAt(1, 1, 11), "..Saved row");
}

TEST_F(CellsTest, SavingAndRestoringAtTheEndOfTheScreenStaysInside) {
  std::vector<uint8_t> buffer(2 * 10, 0xEE);
  int last = 80 * 25 - 4;  // four cells remain
  screen::SaveScreenCells(last, buffer.data(), 10);
  EXPECT_EQ(buffer[6], '.');
  EXPECT_EQ(buffer[8], 0xEE);  // nothing read from beyond the screen
  std::vector<uint8_t> source(2 * 10, 'x');
  screen::RestoreScreenCells(source.data(), last, 10);
  EXPECT_EQ(TextAt(77, 25, 4), "xxxx");
}

}  // namespace
}  // namespace screen_test
