// Whole screens of message boxes, cell by cell: for a few typical boxes the
// expected screen is written out by hand (frame, blanks, text, prompt,
// buttons and shadow with their attributes) over the screen that was there,
// and compared with every cell while the box waits.
#include <gtest/gtest.h>

#include "platform/cp437.h"
#include "windows_fixture.h"

namespace windows_test {
namespace {

class BoxCellsTest : public WindowsTest {
 protected:
  // Compares the screen once, at the first moment the box waits, then types keys.
  void CompareWhenWaiting(const Expected& want, std::string keys) {
    idle = [this, &want, keys]() {
      idle = nullptr;
      ExpectScreen(want);
      compared_ = true;
      platform::TypeKeys(keys);
    };
  }
  bool compared_ = false;
};

TEST_F(BoxCellsTest, PrinterQuestionInTheAlertColours) {
  // Red on white for frame and text: the attribute F4h throughout. The text
  // has 34 characters: text column (76 - 34) div 2 + 3 = 24, height 1, top
  // (25 - 4) div 2 = 10; the box spans columns 22-59 and rows 10-12.
  const std::string text = cp437("Drucker nicht bereit. Zurück (J/N)");
  windows::SetBoxColors(4, 15, 4, 15);
  const Screen before = Snapshot();
  Expected want;
  want.Frame(22, 10, 59, 12, 0xF4);
  want.Put(24, 11, text, 0xF4);
  CompareWhenWaiting(want, "n");
  EXPECT_EQ(windows::CENTERTEXT(text, "JN\x1b"), 'N');
  EXPECT_TRUE(compared_);
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(BoxCellsTest, ThreeCentredLinesWithTitleAndShadow) {
  // Width 3: text column 39; height 3: top (25 - 6) div 2 = 9, bottom 13.
  // Frame 37-43 in the frame colours (blue on cyan), the lines in yellow on
  // red, each preceded by (3 - length) div 2 blanks. The title "Info" starts
  // at 37 + 1 + (6 - 4) div 2 = 39. The shadow: columns 44-45 on rows 10-14,
  // and 43 - 37 - 1 + 2 = 7 cells of row 14 from column 39.
  windows::SetBoxColors(1, 3, 14, 4);
  windows::state.box.style = 2 + screen::kStyleShadow;
  windows::state.box.title = "Info";
  const Screen before = Snapshot();
  Expected want;
  want.Frame(37, 9, 43, 13, 0x31, "\xC9\xCD\xBB\xBA\xC8\xBC");
  want.Put(39, 9, "Info", 0x31);
  want.Put(39, 10, " A", 0x4E);
  want.Put(39, 11, "BB", 0x4E);
  want.Put(39, 12, "CCC", 0x4E);
  for (int row = 10; row <= 14; ++row) want.Attr(44, row, 2, 0x08);
  want.Attr(39, 14, 7, 0x08);
  CompareWhenWaiting(want, "x");
  EXPECT_EQ(windows::CENTERTEXT("CENTERTEXTA;BB;CCC", ""), 'X');
  EXPECT_TRUE(compared_);
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(BoxCellsTest, KeyPromptInTheBottomFrameLine) {
  // "Hallo" with the prompt: width 18, text column 32, box 30-51 on rows
  // 10-12. The line is preceded by (18 - 5) div 2 = 6 blanks in the text
  // colours; the prompt takes the 18 cells from column 32 of the bottom line
  // in the frame colours.
  windows::SetBoxColors(1, 7, 0, 3);
  Expected want;
  want.Frame(30, 10, 51, 12, 0x71);
  want.Put(32, 11, "      Hallo", 0x30);
  want.Put(32, 12, cp437(" Taste drücken... "), 0x71);
  CompareWhenWaiting(want, "q");
  EXPECT_EQ(windows::CENTERTEXT("Hallo", std::string(1, windows::kAnyKeyPrompt)), 'Q');
  EXPECT_TRUE(compared_);
}

TEST_F(BoxCellsTest, ButtonsWithTheFocusOnTheFirst) {
  // "Datei speichern?" (16) with " Ja   " and " Nein   " (14): width 16,
  // text column 33; height 1 + 3: top 9, bottom 14, box 31-50. One line, so
  // the buttons are centred: from 33 + (16 - 14) div 2 = 34 on row 12, the
  // second at 40. Only the focused button has a shadow, black on the text
  // background: DFh on row 13 from column 35 for 3 cells, DCh at column 37.
  windows::SetBoxColors(0, 7, 0, 3);
  windows::state.box.selected = {15, 1};
  const Screen before = Snapshot();
  Expected want;
  want.Frame(31, 9, 50, 14, 0x70);
  want.Put(33, 10, "Datei speichern?", 0x30);
  want.Put(34, 12, " Ja", 0x1F);
  want.Put(37, 12, "\xDC", 0x30);
  want.Put(35, 13, 3, '\xDF', 0x30);
  want.Put(40, 12, " Nein", 0x78);
  int looks = 0;
  idle = [&] {
    if (looks++ == 0) {
      ExpectScreen(want);
      platform::TypeKeys(" ");
      return;
    }
    idle = nullptr;
    // The focus on the second button: its shadow from column 41 on row 13
    // and at column 45; the first button's shadow is blanked.
    EXPECT_EQ(TextAt(34, 12, 3), " Ja");
    EXPECT_EQ(AttrAt(34, 12), 0x78);
    EXPECT_EQ(TextAt(35, 13, 3), "   ");
    EXPECT_EQ(CharAt(37, 12), ' ');
    EXPECT_EQ(TextAt(40, 12, 5), " Nein");
    EXPECT_EQ(AttrAt(44, 12), 0x1F);
    EXPECT_EQ(TextAt(41, 13, 5), std::string(5, '\xDF'));
    EXPECT_EQ(AttrAt(41, 13), 0x30);
    EXPECT_EQ(CharAt(45, 12), 0xDC);
    EXPECT_EQ(AttrAt(45, 12), 0x30);
    platform::TypeKeys("\r");
  };
  EXPECT_EQ(windows::CENTERTEXT("Datei speichern?", "BUTTONS=Ja Nein"), 'N');
  EXPECT_EQ(looks, 2);
  EXPECT_EQ(Snapshot(), before);
}

}  // namespace
}  // namespace windows_test
