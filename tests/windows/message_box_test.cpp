// CENTERTEXT: layout, colour codes, the ways a box ends, buttons, time-out,
// boxes that stay, and the screen and settings put back afterwards.
#include <gtest/gtest.h>

#include "platform/cp437.h"
#include "platform/platform.h"
#include "runtime/runtime.h"
#include "screen/text.h"
#include "support/case_names.h"
#include "windows_fixture.h"

namespace windows_test {
namespace {

using platform::ExtKey;
namespace scan = platform::scan;

constexpr uint8_t kUL = 0xDA, kUR = 0xBF, kLL = 0xC0, kLR = 0xD9;

class MessageBoxTest : public WindowsTest {
 protected:
  // Runs look() once, at the first moment the box waits without a key, then
  // types keys.
  void WhenWaiting(std::function<void()> look, std::string keys) {
    idle = [this, look, keys]() {
      idle = nullptr;
      look();
      platform::TypeKeys(keys);
    };
  }
};

const std::string kPrinterText = cp437("Drucker nicht bereit. Zurück (J/N)");

TEST_F(MessageBoxTest, PrinterQuestionIsOneCentredLineAndIgnoresOtherKeys) {
  screen::SetRowColMode(1);  // the box uses screen positions whatever the mode
  const uint8_t normal = screen::state.NormalColor;
  const screen::ColorNode* colors = screen::state.ColorStack.get();
  const Screen before = Snapshot();
  bool looked = false;
  platform::TypeKeys("x");  // not one of the keys: read and ignored
  WhenWaiting(
      [&] {
        looked = true;
        // 34 characters: text column (76 - 34) div 2 + 3 = 24, box from
        // column 22 to 59, rows 10 to 12.
        EXPECT_EQ(CharAt(22, 10), kUL);
        EXPECT_EQ(CharAt(59, 10), kUR);
        EXPECT_EQ(CharAt(22, 12), kLL);
        EXPECT_EQ(CharAt(59, 12), kLR);
        EXPECT_EQ(TextAt(24, 11, 34), kPrinterText);
        EXPECT_EQ(CharAt(23, 11), ' ');
        EXPECT_EQ(CharAt(58, 11), ' ');
        EXPECT_EQ(AttrAt(24, 11), 0x70);
        EXPECT_EQ(AttrAt(22, 10), 0x70);
        EXPECT_EQ(screen::GetCursorShape(), platform::kCursorHidden);
        EXPECT_EQ(runtime::state.keys.HelpContext, windows::kBoxHelpContext);
        EXPECT_FALSE(screen::state.RowColMode);
      },
      "j");
  EXPECT_EQ(windows::CENTERTEXT(kPrinterText, "JN\x1b"), 'J');
  EXPECT_TRUE(looked);
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(screen::state.NormalColor, normal);
  EXPECT_EQ(screen::state.ColorStack.get(), colors);
  EXPECT_TRUE(screen::state.RowColMode);
  EXPECT_EQ(screen::GetCursorShape(), 0x0607);
  EXPECT_EQ(platform::state.video.cursorColumn, 4);
  EXPECT_EQ(platform::state.video.cursorRow, 6);
  EXPECT_EQ(platform::ConWhereX(), 5);
  EXPECT_EQ(platform::ConWhereY(), 7);
  EXPECT_EQ(runtime::state.keys.HelpContext, 0);
  EXPECT_EQ(windows::WindowDepth(), 0);
}

struct KeyCase {
  const char* name;
  std::string keys;   // the keys argument
  std::string typed;  // what the user types
  uint8_t result;
};

class KeyResultTest : public MessageBoxTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyResultTest, ReturnsTheAcceptedKeyInUpperCase) {
  const KeyCase& c = GetParam();
  const Screen before = Snapshot();
  platform::TypeKeys(c.typed);
  EXPECT_EQ(windows::CENTERTEXT(kPrinterText, c.keys), c.result);
  EXPECT_EQ(Snapshot(), before);
  EXPECT_TRUE(platform::KeyQueueEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyResultTest,
    ::testing::Values(KeyCase{"LowerJ", "JN\x1b", "j", 'J'}, KeyCase{"UpperN", "JN\x1b", "N", 'N'},
                      KeyCase{"Esc", "JN\x1b", "\x1b", 27},
                      KeyCase{"OthersIgnored", "JN\x1b", "xq1\rn", 'N'},
                      // F1 is 3Bh + 128 = BBh: it never matches a letter.
                      KeyCase{"ExtendedIgnored", "JN\x1b", ExtKey(scan::F1) + "j", 'J'},
                      KeyCase{"ExtendedInList", "J\xBB", ExtKey(scan::F1), 0xBB},
                      KeyCase{"ListInLowerCase", "jn", "n", 'N'},
                      KeyCase{"UmlautUpperCase", cp437("Ä"), cp437("ä"), 0x8E},
                      KeyCase{"EmptyAnyKey", "", "a", 'A'},
                      KeyCase{"EmptyExtendedKey", "", ExtKey(scan::Down), scan::Down + 128}),
    [](const auto& info) { return std::string(info.param.name); });

struct LinesCase {
  const char* name;
  std::string text;
  int columns[3];  // where A, BB and CCC begin
};

class LinesTest : public MessageBoxTest, public ::testing::WithParamInterface<LinesCase> {};

TEST_P(LinesTest, ThreeLinesLeftAlignedOrCentred) {
  const LinesCase& c = GetParam();
  // Width 3: text column (76 - 3) div 2 + 3 = 39; height 3: box rows 9 to 13.
  EXPECT_EQ(windows::CENTERTEXT(c.text, std::string(1, windows::kNoWaitHidden)), 0);
  EXPECT_EQ(CharAt(37, 9), kUL);
  EXPECT_EQ(CharAt(43, 9), kUR);
  EXPECT_EQ(CharAt(37, 13), kLL);
  EXPECT_EQ(CharAt(43, 13), kLR);
  const char* words[3] = {"A", "BB", "CCC"};
  for (int i = 0; i < 3; ++i) {
    int row = 10 + i;
    std::string expected(c.columns[i] - 38, ' ');
    expected += words[i];
    expected.resize(5, ' ');
    EXPECT_EQ(TextAt(38, row, 5), expected) << "row " << row;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LinesTest,
    ::testing::Values(LinesCase{"Left", "A;BB;CCC", {39, 39, 39}},
                      LinesCase{"Centred", "CENTERTEXTA;BB;CCC", {40, 39, 39}},
                      LinesCase{"CentredAnyCase", "A;BB;centerTextCCC", {40, 39, 39}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MessageBoxTest, LongLineIsCutTo76AndFillsTheScreenWidth) {
  windows::CENTERTEXT(std::string(100, 'x'), std::string(1, windows::kNoWait));
  EXPECT_EQ(CharAt(1, 10), kUL);
  EXPECT_EQ(CharAt(80, 10), kUR);
  EXPECT_EQ(CharAt(2, 11), ' ');
  EXPECT_EQ(TextAt(3, 11, 76), std::string(76, 'x'));
  EXPECT_EQ(CharAt(79, 11), ' ');
}

TEST_F(MessageBoxTest, BoxTopPlacesTheBoxAndTheLastRowLimitsIt) {
  windows::state.box.BoxTop = 3;
  windows::CENTERTEXT("Oben", std::string(1, windows::kNoWait));
  EXPECT_EQ(CharAt(37, 3), kUL);
  EXPECT_EQ(TextAt(39, 4, 4), "Oben");
  // Five lines from row 22 would end below row 25: the box moves up.
  windows::state.box.BoxTop = 22;
  windows::CENTERTEXT("1;2;3;4;5", std::string(1, windows::kNoWait));
  EXPECT_EQ(CharAt(38, 19), kUL);
  EXPECT_EQ(CharAt(38, 25), kLL);
  EXPECT_EQ(CharAt(40, 20), '1');
  EXPECT_EQ(CharAt(40, 24), '5');
  EXPECT_EQ(windows::state.box.BoxTop, 22);
}

TEST_F(MessageBoxTest, TooManyLinesAreLeftOutInsteadOfLeavingTheScreen) {
  std::string text = "1";
  for (int i = 2; i <= 30; ++i) text += ";" + std::to_string(i % 10);
  windows::CENTERTEXT(text, std::string(1, windows::kNoWait));
  // 20 lines fit: box rows 1 to 22.
  EXPECT_EQ(CharAt(38, 1), kUL);
  EXPECT_EQ(CharAt(38, 22), kLL);
  EXPECT_EQ(CharAt(40, 21), '0');
}

TEST_F(MessageBoxTest, ColourCodesChangeTheColoursOfTheFollowingCharacters) {
  struct Case {
    uint8_t textFg, textBg, code, attr;
  } cases[] = {
      {6, 1, 1, 0x1E},   // bright
      {14, 1, 2, 0x16},  // normal foreground
      {6, 1, 3, 0x4F},   // the GET colour
      {6, 1, 4, 0x96},   // blink
      {6, 1, 5, 0x61},   // swapped
  };
  screen::state.GetColor = 0x4F;
  for (const Case& c : cases) {
    windows::SetBoxColors(0, 7, c.textFg, c.textBg);
    const uint8_t base = static_cast<uint8_t>(c.textFg + 16 * c.textBg);
    const screen::ColorNode* colors = screen::state.ColorStack.get();
    std::string line = "a";
    line += static_cast<char>(c.code);
    line += "b";
    line += '\0';
    line += "c";
    // Visible length 3: text column 39; the codes take no cell.
    windows::CENTERTEXT(line, std::string(1, windows::kNoWait));
    EXPECT_EQ(TextAt(39, 11, 3), "abc") << int(c.code);
    EXPECT_EQ(AttrAt(39, 11), base) << int(c.code);
    EXPECT_EQ(AttrAt(40, 11), c.attr) << int(c.code);
    EXPECT_EQ(AttrAt(41, 11), base) << int(c.code);
    EXPECT_EQ(screen::state.ColorStack.get(), colors);
  }
}

TEST_F(MessageBoxTest, CodesLeftOpenDoNotColourTheNextLine) {
  windows::SetBoxColors(0, 7, 6, 1);
  // Only a line with #0 is written with colour codes; the leading #0 pops nothing.
  windows::CENTERTEXT(std::string("\0\x01x\x05y;z", 7), std::string(1, windows::kNoWait));
  // Width 2 (the codes do not count): text column 40, rows 11 and 12.
  EXPECT_EQ(TextAt(40, 11, 2), "xy");
  EXPECT_EQ(AttrAt(40, 11), 0x1E);
  EXPECT_EQ(AttrAt(41, 11), 0xE1);
  EXPECT_EQ(CharAt(40, 12), 'z');
  EXPECT_EQ(AttrAt(40, 12), 0x16);
}

struct PromptCase {
  const char* name;
  char kind;
  uint8_t promptAttr;
};

class PromptTest : public MessageBoxTest, public ::testing::WithParamInterface<PromptCase> {};

TEST_P(PromptTest, ShortTextWidensTo18ForThePromptInTheBottomFrame) {
  const PromptCase& c = GetParam();
  windows::SetBoxColors(1, 7, 0, 3);
  const Screen before = Snapshot();
  // Width 18: text column 32, box 30-51, rows 10-12; "Hallo" centred.
  WhenWaiting(
      [&] {
        EXPECT_EQ(CharAt(30, 10), kUL);
        EXPECT_EQ(CharAt(51, 10), kUR);
        EXPECT_EQ(TextAt(32, 12, 18), cp437(" Taste drücken... "));
        EXPECT_EQ(AttrAt(32, 12), c.promptAttr);
        EXPECT_EQ(AttrAt(49, 12), c.promptAttr);
        EXPECT_EQ(CharAt(50, 12), 0xC4);
        EXPECT_EQ(AttrAt(50, 12), 0x71);
        EXPECT_EQ(TextAt(38, 11, 5), "Hallo");
        EXPECT_EQ(AttrAt(38, 11), 0x30);
      },
      "q");
  EXPECT_EQ(windows::CENTERTEXT("Hallo", std::string(1, c.kind)), 'Q');
  EXPECT_EQ(Snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(Prompts, PromptTest,
                         ::testing::Values(PromptCase{"Plain", windows::kAnyKeyPrompt, 0x71},
                                           PromptCase{"Bright", windows::kBrightPrompt, 0x79}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MessageBoxTest, ScrollingPromptRotatesLeftAfterMoreThanTwoTicks) {
  const std::string prompt = cp437(" Taste drücken... ");
  std::vector<std::string> seen;
  std::vector<uint32_t> changedAt;
  const uint32_t start = platform::Ticks();
  idle = [&] {
    std::string now = TextAt(32, 12, 18);
    if (seen.empty() || seen.back() != now) {
      seen.push_back(now);
      changedAt.push_back(platform::Ticks());
    }
    if (platform::Ticks() - start >= 40) {
      idle = nullptr;
      platform::TypeKeys(ExtKey(scan::F2));
    }
  };
  EXPECT_EQ(windows::CENTERTEXT("Hallo", std::string(1, windows::kScrollingPrompt)),
            scan::F2 + 128);
  ASSERT_GE(seen.size(), 5u);
  std::string expected = prompt;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i], expected) << "step " << i;
    std::rotate(expected.begin(), expected.begin() + 1, expected.end());
    if (i > 0) {
      EXPECT_GT(changedAt[i] - changedAt[i - 1], 2u) << "step " << i;
    }
  }
}

struct TimeoutCase {
  const char* name;
  std::string text;
  std::string shown;  // the one line the box shows
  uint32_t ticks;
};

class TimeoutTest : public MessageBoxTest, public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(TimeoutTest, EndsWithZeroWhenTheTicksHavePassed) {
  const TimeoutCase& c = GetParam();
  const Screen before = Snapshot();
  const int width = static_cast<int>(c.shown.size());
  const int column = (76 - width) / 2 + 3;
  std::string shownWhileWaiting;
  int looks = 0;  // looks at the keyboard that found no key
  const uint32_t start = platform::Ticks();
  idle = [&] {
    if (looks++ == 0) shownWhileWaiting = TextAt(column, 11, width);
  };
  EXPECT_EQ(windows::CENTERTEXT(c.text, "JN"), 0);
  EXPECT_EQ(shownWhileWaiting, c.shown);
  if (c.ticks == 0) {
    EXPECT_EQ(looks, 1);
  } else {
    EXPECT_EQ(platform::Ticks() - start, c.ticks);
  }
  EXPECT_EQ(Snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Timeouts, TimeoutTest,
    ::testing::Values(TimeoutCase{"FiveSeconds", "TIMEOUT=5 Hallo", "Hallo", 91},
                      TimeoutCase{"LowerCaseInside", "Hallo timeout=2 Welt", "Hallo Welt", 36},
                      TimeoutCase{"Zero", "TIMEOUT=0 Hallo", "Hallo", 0},
                      // No blank among the six characters after "=": time-out 0,
                      // and only the option word goes.
                      TimeoutCase{"NoBlank", "TIMEOUT=1234567 x", "1234567 x", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MessageBoxTest, KeyBeforeTheTimeoutEndsTheBox) {
  platform::TypeKeys("n");
  EXPECT_EQ(windows::CENTERTEXT("TIMEOUT=0 Hallo", "JN"), 'N');
  uint32_t start = platform::Ticks();
  WhenWaiting([] { platform::AdvanceTestClockMs(2000); }, "j");
  EXPECT_EQ(windows::CENTERTEXT("TIMEOUT=5 Hallo", "JN"), 'J');
  EXPECT_LT(platform::Ticks() - start, 91u);
}

TEST_F(MessageBoxTest, EmptyTextShowsNothing) {
  const Screen before = Snapshot();
  EXPECT_EQ(windows::CENTERTEXT("", ""), 0);
  EXPECT_EQ(windows::CENTERTEXT("TIMEOUT=5 CENTERTEXT", "JN"), 0);
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(windows::WindowDepth(), 0);
}

class NoWaitTest : public MessageBoxTest, public ::testing::WithParamInterface<bool> {};

TEST_P(NoWaitTest, BoxStaysUntilTheNextCallUnlessBoxesAreKept) {
  const bool keep = GetParam();
  windows::state.box.KeepBoxes = keep;
  const Screen before = Snapshot();
  const uint8_t normal = screen::state.NormalColor;
  // Five lines: rows 8 to 14, taller than the one-line box that follows.
  EXPECT_EQ(windows::CENTERTEXT("Eins;Zwei;Drei;Vier;Funf", std::string(1, windows::kNoWaitHidden)),
            0);
  EXPECT_EQ(windows::state.box.OpenBoxCount, 1);
  EXPECT_EQ(screen::GetCursorShape(), platform::kCursorHidden);
  EXPECT_EQ(screen::state.NormalColor, normal);
  EXPECT_EQ(CharAt(37, 8), kUL);
  EXPECT_EQ(TextAt(39, 9, 4), "Eins");
  const Screen withFirst = Snapshot();

  WhenWaiting(
      [&] {
        // Rows 8 and 14 lie outside the second box.
        int cell = screen::CellIndex(37, 8) * 2;
        EXPECT_EQ(CharAt(37, 8), keep ? kUL : before[cell]);
        EXPECT_EQ(TextAt(39, 11, 4), "Zwei");
      },
      "a");
  EXPECT_EQ(windows::CENTERTEXT("Zwei", ""), 'A');
  EXPECT_EQ(Snapshot(), keep ? withFirst : before);
  EXPECT_EQ(windows::state.box.OpenBoxCount, keep ? 1 : 0);
  EXPECT_EQ(windows::WindowDepth(), keep ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(KeepBoxes, NoWaitTest, ::testing::Bool(),
                         ::testing::PrintToStringParamName());

TEST_F(MessageBoxTest, NoWaitKindsDifferInTheCursorShape) {
  windows::CENTERTEXT("Bitte warten", std::string(1, windows::kNoWait));
  EXPECT_EQ(screen::GetCursorShape(), 0x0607);
  EXPECT_EQ(TextAt(35, 11, 12), "Bitte warten");
  windows::CENTERTEXT("Bitte warten", std::string(1, windows::kNoWaitHidden));
  EXPECT_EQ(screen::GetCursorShape(), platform::kCursorHidden);
  EXPECT_EQ(windows::state.box.OpenBoxCount, 1);
  EXPECT_EQ(platform::state.video.cursorColumn, 4);
  EXPECT_EQ(platform::state.video.cursorRow, 6);
  EXPECT_EQ(platform::ConWhereX(), 5);
  EXPECT_EQ(platform::ConWhereY(), 7);
}

TEST_F(MessageBoxTest, BoxWithoutMemoryForItsCellsLeavesOtherWindowsAlone) {
  windows::PushWindow(1, 1, 10, 3);
  platform::SetMemoryLimit(MemoryInUse() + 64);
  platform::TypeKeys("a");
  EXPECT_EQ(windows::CENTERTEXT("Hallo", ""), 'A');
  EXPECT_EQ(windows::WindowDepth(), 1);
}

// "Datei speichern?" with three buttons (3-D: a blank, the label, three
// blanks): " Ja   " " Nein   " " Abbrechen   ", 27 columns. Text column 27,
// box rows 9 to 14, buttons on row 12 from column 27, their shadows on row 13.
constexpr int kButtonRow = 12;
const int kButtonColumn[3] = {27, 33, 41};
const char* kButtonLabel[3] = {" Ja", " Nein", " Abbrechen"};
const std::string kButtonKeys = "Buttons=Ja Nein Abbrechen";

void ExpectButton(int i, bool focused) {
  const int column = kButtonColumn[i];
  const int width = static_cast<int>(std::string(kButtonLabel[i]).size());
  SCOPED_TRACE(kButtonLabel[i]);
  EXPECT_EQ(TextAt(column, kButtonRow, width), kButtonLabel[i]);
  EXPECT_EQ(AttrAt(column, kButtonRow), focused ? 0x70 : 0x78);
  EXPECT_EQ(AttrAt(column + width - 1, kButtonRow), focused ? 0x70 : 0x78);
  EXPECT_EQ(CharAt(column + width, kButtonRow), focused ? 0xDC : ' ');
  EXPECT_EQ(TextAt(column + 1, kButtonRow + 1, width), std::string(width, focused ? '\xDF' : ' '));
  EXPECT_EQ(CharAt(column, kButtonRow + 1), ' ');
}

TEST_F(MessageBoxTest, ButtonsAreCentredWithFocusAndShadow) {
  const Screen before = Snapshot();
  int looks = 0;
  idle = [&looks] {
    if (looks++ == 0) {
      EXPECT_EQ(CharAt(25, 9), kUL);
      EXPECT_EQ(CharAt(55, 14), kLR);
      EXPECT_EQ(TextAt(32, 10, 16), "Datei speichern?");
      ExpectButton(0, true);
      ExpectButton(1, false);
      ExpectButton(2, false);
      platform::TypeKeys(ExtKey(scan::Right));
      return;
    }
    idle = nullptr;
    // The focus moved on: the first button lost its colours and shadow.
    ExpectButton(0, false);
    ExpectButton(1, true);
    ExpectButton(2, false);
    platform::TypeKeys("\r");
  };
  EXPECT_EQ(windows::CENTERTEXT("Datei speichern?", kButtonKeys), 'N');
  EXPECT_EQ(looks, 2);
  EXPECT_EQ(Snapshot(), before);
}

struct ButtonCase {
  const char* name;
  std::string typed;
  uint8_t result;
};

class ButtonKeyTest : public MessageBoxTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(ButtonKeyTest, ChoosesByHotKeyEnterOrEsc) {
  const ButtonCase& c = GetParam();
  platform::TypeKeys(c.typed);
  EXPECT_EQ(windows::CENTERTEXT("Datei speichern?", kButtonKeys), c.result);
  EXPECT_TRUE(platform::KeyQueueEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, ButtonKeyTest,
    ::testing::Values(
        ButtonCase{"EnterFirst", "\r", 'J'}, ButtonCase{"HotKey", "n", 'N'},
        ButtonCase{"HotKeyUpper", "A", 'A'}, ButtonCase{"Esc", "\x1b", 27},
        ButtonCase{"BlankMoves", " \r", 'N'},
        ButtonCase{"RightTwice", ExtKey(scan::Right) + ExtKey(scan::Right) + "\r", 'A'},
        ButtonCase{"RightWraps",
                   ExtKey(scan::Right) + ExtKey(scan::Right) + ExtKey(scan::Right) + "\r", 'J'},
        ButtonCase{"LeftWraps", ExtKey(scan::Left) + "\r", 'A'},
        ButtonCase{"OthersIgnored", "xz" + ExtKey(scan::F1) + "a", 'A'}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MessageBoxTest, FlatButtonsOnMonochromeDisplays) {
  windows::state.box.Buttons3D = false;
  // " Ja  " " Nein  ": 12 columns; two lines, so the buttons start at the
  // text column (76 - 12) div 2 + 3 = 35 on row 8 + 5 - 1 = 12.
  WhenWaiting(
      [] {
        EXPECT_EQ(TextAt(35, 12, 11), " Ja   Nein ");
        EXPECT_EQ(AttrAt(35, 12), 0x70);
        EXPECT_EQ(AttrAt(40, 12), 0x78);
        EXPECT_EQ(CharAt(38, 12), ' ');
        EXPECT_EQ(TextAt(35, 13, 12), std::string(12, ' '));
      },
      "\x1b");
  EXPECT_EQ(windows::CENTERTEXT("Speichern;ja/nein", "BUTTONS=Ja Nein"), 27);
}

}  // namespace
}  // namespace windows_test

namespace windows_test {
namespace {

struct RestoreCase {
  const char* name;
  std::string keys;
  std::string typed;
  bool stays;  // the box stays on the screen
  uint16_t shape;
  std::string options = "";
};

class RestoreTest : public MessageBoxTest, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(RestoreTest, TextWindowCursorColoursAndModeComeBack) {
  const RestoreCase& c = GetParam();
  platform::ConWindow(5, 4, 50, 20);
  platform::ConGotoXY(3, 6);
  screen::SetColors(14, 1, 0, 3);
  screen::SetGetColor(15, 4);
  screen::SetRowColMode(1);
  const platform::TextWindow window = platform::state.textWindow;
  const uint8_t normal = screen::state.NormalColor, enhanced = screen::state.EnhancedColor;
  const int column = platform::state.video.cursorColumn, row = platform::state.video.cursorRow;
  const Screen before = Snapshot();
  windows::SetBoxColors(1, 7, 4, 7);
  platform::TypeKeys(c.typed);
  windows::CENTERTEXT(c.options + "Eins;Zwei", c.keys);
  SCOPED_TRACE(c.name);
  EXPECT_EQ(platform::state.textWindow.left, window.left);
  EXPECT_EQ(platform::state.textWindow.top, window.top);
  EXPECT_EQ(platform::state.textWindow.right, window.right);
  EXPECT_EQ(platform::state.textWindow.bottom, window.bottom);
  EXPECT_EQ(platform::ConWhereX(), 3);
  EXPECT_EQ(platform::ConWhereY(), 6);
  EXPECT_EQ(platform::state.video.cursorColumn, column);
  EXPECT_EQ(platform::state.video.cursorRow, row);
  EXPECT_EQ(platform::state.textWindow.textAttr, window.textAttr);
  EXPECT_EQ(screen::state.NormalColor, normal);
  EXPECT_EQ(screen::state.EnhancedColor, enhanced);
  EXPECT_EQ(screen::state.GetColor, 0x4F);
  EXPECT_EQ(screen::state.ColorStack.get(), nullptr);
  EXPECT_TRUE(screen::state.RowColMode);
  EXPECT_EQ(screen::GetCursorShape(), c.shape);
  EXPECT_EQ(runtime::state.keys.HelpContext, 0);
  EXPECT_EQ(windows::state.box.BoxTop, 255);
  EXPECT_EQ(windows::WindowDepth(), c.stays ? 1 : 0);
  EXPECT_EQ(windows::state.box.OpenBoxCount, c.stays ? 1 : 0);
  EXPECT_EQ(Snapshot() == before, !c.stays);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RestoreTest,
    ::testing::Values(
        RestoreCase{"AnyKey", "", "x", false, 0x0607},
        RestoreCase{"KeyList", "JN", "n", false, 0x0607},
        RestoreCase{"Prompt", std::string(1, windows::kAnyKeyPrompt), "x", false, 0x0607},
        RestoreCase{"Scrolling", std::string(1, windows::kScrollingPrompt), "x", false, 0x0607},
        RestoreCase{"Buttons", "BUTTONS=Ja Nein", "\r", false, 0x0607},
        RestoreCase{"TimeOut", std::string(1, windows::kBrightPrompt), "", false, 0x0607,
                    "TIMEOUT=1 "},
        RestoreCase{"NoWait", std::string(1, windows::kNoWait), "", true, 0x0607},
        RestoreCase{"NoWaitHidden", std::string(1, windows::kNoWaitHidden), "", true,
                    platform::kCursorHidden}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace windows_test
