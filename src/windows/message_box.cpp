// CENTERTEXT: a box centred on the screen with lines of text and optional
// push-buttons that waits for one of its keys (or any key, a time-out, or
// nothing at all) and puts the screen back as it was.
#include <algorithm>
#include <vector>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/system.h"
#include "platform/video.h"
#include "runtime/keys.h"
#include "runtime/runtime.h"
#include "screen/screen.h"
#include "screen/text.h"
#include "windows/windows.h"

namespace windows {

namespace {

constexpr int kMaxLine = 76;
constexpr int kMaxButtons = 16;
constexpr int kPromptWidth = 18;
constexpr uint8_t kUpperHalf = 0xDF, kLowerHalf = 0xDC;

enum class Ending {
  NoWait,
  NoWaitHidden,
  AnyKey,
  Prompt,
  ScrollingPrompt,
  BrightPrompt,
  Buttons,
  KeyList
};

struct Button {
  std::string shown;  // a blank and the label
  uint8_t hotKey;
  int column;
};

// What a waiting box needs while it reads keys.
struct Wait {
  bool timed = false;
  uint32_t start = 0;
  uint32_t ticks = 0;
  bool scrolling = false;
  std::string prompt;
  int promptColumn = 0, promptRow = 0;
  uint8_t promptAttr = 0;
  uint32_t lastScroll = 0;
};

struct Key {
  uint8_t code;  // upper case; an extended key is its scan code + 128
  bool extended;
};

uint8_t Attr(ColorPair c) {
  return static_cast<uint8_t>(c.foreground + 16 * c.background);
}

void UseColor(uint8_t attr) {
  screen::state.NormalColor = attr;
  platform::ConSetTextAttr(attr);
}

// Upper case character by character, so that positions stay where they are.
std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& ch : out) ch = screen::UpCaseChar(ch);
  return out;
}

// Position of an option word (capitals) in text without regard to case.
std::size_t FindOption(std::string_view text, std::string_view word) {
  return Upper(text).find(word);
}

// The colour codes #0-#5 take no cell on the screen.
int VisibleLength(std::string_view line) {
  return static_cast<int>(std::count_if(line.begin(), line.end(),
                                        [](char ch) { return static_cast<uint8_t>(ch) > 5; }));
}

// Writes a line with colour codes: #1 bright, #2 normal foreground, #3 the GET
// colour, #4 blink, #5 foreground and background swapped, each pushing the
// colours first; #0 pops what this line pushed.
void WriteCodedLine(int column, int row, std::string_view line) {
  int pushed = 0;
  auto push = [&pushed]() {
    const screen::ColorNode* before = screen::state.ColorStack.get();
    screen::PushColors();
    if (screen::state.ColorStack.get() != before) ++pushed;
  };
  auto popAll = [&pushed]() {
    for (; pushed > 0; --pushed) screen::PopColors();
  };
  for (char ch : line) {
    uint8_t& attr = screen::state.NormalColor;
    switch (static_cast<uint8_t>(ch)) {
      case 0:
        popAll();
        break;
      case 1:
        push();
        UseColor(attr | 0x08);
        break;
      case 2:
        push();
        UseColor(attr & 0xF7);
        break;
      case 3:
        push();
        UseColor(screen::state.GetColor);
        break;
      case 4:
        push();
        UseColor(attr | 0x80);
        break;
      case 5:
        push();
        UseColor(static_cast<uint8_t>((attr << 4) | (attr >> 4)));
        break;
      default:
        screen::WriteCells(std::string_view(&ch, 1), row, column++, attr);
    }
  }
  // Codes left open at the end of the line do not colour the next one.
  popAll();
  screen::RefreshShadow();
}

// Waits for a key; false when the time-out passes first.
bool NextKey(Wait& wait, Key& key) {
  while (!runtime::KeyWaiting()) {
    uint32_t now = platform::Ticks();
    if (wait.timed && now - wait.start >= wait.ticks) return false;
    if (wait.scrolling && now - wait.lastScroll > 2) {
      screen::WriteCells(wait.prompt, wait.promptRow, wait.promptColumn, wait.promptAttr);
      screen::RefreshShadow();
      std::rotate(wait.prompt.begin(), wait.prompt.begin() + 1, wait.prompt.end());
      wait.lastScroll = now;
    }
  }
  uint8_t ch = runtime::GetKey();
  if (ch == 0) {
    key = {static_cast<uint8_t>(runtime::GetKey() + 128), true};
  } else {
    key = {static_cast<uint8_t>(screen::UpCaseChar(static_cast<char>(ch))), false};
  }
  return true;
}

void DrawButton(const Button& b, int row, bool focused) {
  const BoxSettings& box = state.box;
  screen::WriteCells(b.shown, row, b.column, Attr(focused ? box.selected : box.button));
  if (box.Buttons3D) {
    int width = static_cast<int>(b.shown.size());
    uint8_t shadow = static_cast<uint8_t>(16 * box.text.background);
    char under = focused ? static_cast<char>(kUpperHalf) : ' ';
    char right = focused ? static_cast<char>(kLowerHalf) : ' ';
    screen::WriteCells(std::string(width, under), row + 1, b.column + 1, shadow);
    screen::WriteCells(std::string(1, right), row, b.column + width, shadow);
  }
  screen::RefreshShadow();
}

// The focus moves with blank, right and left arrow; Enter chooses, Esc
// cancels, a hot key chooses its button.
uint8_t SelectButton(const std::vector<Button>& buttons, int row, Wait& wait) {
  int count = static_cast<int>(buttons.size());
  int focus = 0;
  for (;;) {
    DrawButton(buttons[focus], row, true);
    Key key;
    NextKey(wait, key);
    int next = focus;
    if (key.extended) {
      if (key.code == platform::scan::Right + 128) next = (focus + 1) % count;
      if (key.code == platform::scan::Left + 128) next = (focus + count - 1) % count;
    } else if (key.code == ' ') {
      next = (focus + 1) % count;
    } else if (key.code == screen::key::Enter) {
      return buttons[focus].hotKey;
    } else if (key.code == screen::key::Esc) {
      return screen::key::Esc;
    } else {
      for (const Button& b : buttons) {
        if (b.hotKey == key.code) return b.hotKey;
      }
    }
    if (next != focus) {
      DrawButton(buttons[focus], row, false);
      focus = next;
    }
  }
}

Ending EndingOf(std::string_view keys, bool hasButtons, bool buttonsWord) {
  if (keys.size() == 1) {
    switch (static_cast<uint8_t>(keys[0])) {
      case 0:
        return Ending::NoWait;
      case 1:
        return Ending::NoWaitHidden;
      case 2:
        return Ending::Prompt;
      case 3:
        return Ending::ScrollingPrompt;
      case 4:
        return Ending::BrightPrompt;
    }
  }
  if (hasButtons) return Ending::Buttons;
  // "BUTTONS=" without a single label leaves nothing to choose: any key ends.
  if (keys.empty() || buttonsWord) return Ending::AnyKey;
  return Ending::KeyList;
}

// The options inside the text: CENTERTEXT centres every line, TIMEOUT=n ends
// the wait after n seconds (without a number, at once). Both are taken out.
struct TextOptions {
  bool centre = false;
  bool timed = false;
  int seconds = 0;
};

TextOptions TakeOptions(std::string& text) {
  TextOptions options;
  if (std::size_t p = FindOption(text, "CENTERTEXT"); p != std::string::npos) {
    options.centre = true;
    text.erase(p, 10);
  }
  if (std::size_t p = FindOption(text, "TIMEOUT="); p != std::string::npos) {
    options.timed = true;
    std::string_view look = std::string_view(text).substr(p + 8, 6);
    std::size_t blank = look.find(' ');
    std::size_t cut = 8;
    if (blank != std::string_view::npos) {
      options.seconds = std::max<int>(0, screen::StrToInt(look.substr(0, blank + 1)));
      cut += blank + 1;
    }
    text.erase(p, cut);
  }
  return options;
}

// The push-buttons of "BUTTONS=label label ...", their columns counted from
// the first one's.
struct ButtonRow {
  std::vector<Button> buttons;
  int width = 0;
};

ButtonRow ReadButtons(std::string_view labels) {
  ButtonRow row;
  const int trailing = state.box.Buttons3D ? 3 : 2;
  while (!labels.empty() && static_cast<int>(row.buttons.size()) < kMaxButtons) {
    std::size_t start = labels.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    labels.remove_prefix(start);
    std::string_view label = labels.substr(0, labels.find(' '));
    labels.remove_prefix(label.size());
    int width = 1 + static_cast<int>(label.size()) + trailing;
    // Buttons that would make the box wider than the screen are left out.
    if (row.width + width > kMaxLine) break;
    row.buttons.push_back(
        {' ' + std::string(label), static_cast<uint8_t>(screen::UpCaseChar(label[0])), row.width});
    row.width += width;
  }
  return row;
}

// The lines (";" ends one), cut to the box's inner width; at most maxLines.
std::vector<std::string> SplitLines(const std::string& text, std::size_t maxLines) {
  std::vector<std::string> lines;
  for (std::size_t from = 0;;) {
    std::size_t semi = text.find(';', from);
    std::string line =
        text.substr(from, semi == std::string::npos ? std::string::npos : semi - from);
    if (line.size() > kMaxLine) line.resize(kMaxLine);
    lines.push_back(std::move(line));
    if (semi == std::string::npos) break;
    from = semi + 1;
  }
  if (lines.size() > maxLines) lines.resize(maxLines);
  return lines;
}

bool IsPrompt(Ending ending) {
  return ending == Ending::Prompt || ending == Ending::ScrollingPrompt ||
         ending == Ending::BrightPrompt;
}

// Where the box goes: the inner width w and height h, the first column of
// the text, the rows of the frame's top and bottom.
struct Place {
  int w, h, left, top, bottom;
  bool centred;
};

Place PlaceBox(const std::vector<std::string>& lines, const ButtonRow& row, Ending ending,
               bool centre) {
  const BoxSettings& box = state.box;
  const int rows = screen::ScreenRows();
  Place p;
  p.w = row.width;
  for (const std::string& line : lines) p.w = std::max(p.w, VisibleLength(line));
  if (IsPrompt(ending)) p.w = std::max(p.w, kPromptWidth);
  p.h = static_cast<int>(lines.size()) + (row.buttons.empty() ? 0 : 3);
  p.left = (kMaxLine - p.w) / 2 + 3;
  p.top = box.BoxTop == 255 ? (rows - (p.h + 3)) / 2 : std::max<int>(box.BoxTop, 1);
  p.bottom = p.top + p.h + 1;
  if (p.bottom > rows) {
    p.bottom = rows;
    p.top = p.bottom - p.h - 1;
  }
  p.centred = centre || lines.size() == 1;
  return p;
}

// What the box changes and puts back when it closes.
struct Saved {
  platform::ConsoleCursor cursor;
  uint16_t shape;
  bool rowColMode;
  bool pushed;  // the box's window is on the stack
};

// The frame, on a window of its own. The cursor is taken before anything is
// drawn.
Saved OpenBox(const Place& p) {
  const BoxSettings& box = state.box;
  Saved saved{platform::SaveConsoleCursor(), screen::GetCursorShape(), screen::state.RowColMode,
              false};
  screen::state.RowColMode = false;
  screen::PushColors();
  UseColor(Attr(box.frame));
  const int depth = WindowDepth();
  PushWindow(p.left - 2, p.top, p.left + p.w + 3, p.bottom + 1);
  // Without memory for its cells the box has no place on the stack; then it
  // must not close a window that belongs to someone else.
  saved.pushed = WindowDepth() > depth;
  screen::Box(p.left - 2, p.top, p.left + p.w + 1, p.bottom, box.style, box.title);
  return saved;
}

// The lines and the buttons inside the frame; the buttons' columns become
// the screen's.
void FillBox(const Place& p, const std::vector<std::string>& lines, ButtonRow& row, int buttonRow) {
  const BoxSettings& box = state.box;
  screen::CursorOff();
  platform::ConWindow(1, 1, platform::kColumns, screen::ScreenRows());
  UseColor(Attr(box.text));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    std::string shown =
        p.centred ? std::string((p.w - VisibleLength(line)) / 2, ' ') : std::string();
    shown += line;
    int at = p.top + 1 + static_cast<int>(i);
    if (line.find('\0') != std::string::npos) {
      WriteCodedLine(p.left, at, shown);
    } else {
      screen::SayAt(p.left, at, shown);
    }
  }
  if (!row.buttons.empty()) {
    int first = p.centred ? p.left + (p.w - row.width) / 2 : p.left;
    // Only the blanks and labels: the cells of a shadow are touched first
    // when a button gets the focus.
    for (Button& b : row.buttons) {
      b.column += first;
      screen::WriteCells(b.shown, buttonRow, b.column, Attr(box.button));
    }
  }
}

// "Taste drücken..." on the frame's bottom line, bright or scrolling as asked.
void ShowPrompt(const Place& p, Ending ending, Wait& wait) {
  wait.prompt = cp437(" Taste drücken... ");
  wait.promptColumn = p.left + (p.w - kPromptWidth) / 2;
  wait.promptRow = p.bottom;
  ColorPair c = state.box.frame;
  if (ending == Ending::BrightPrompt) c.foreground |= 0x08;
  wait.promptAttr = Attr(c);
  wait.scrolling = ending == Ending::ScrollingPrompt;
  screen::WriteCells(wait.prompt, wait.promptRow, wait.promptColumn, wait.promptAttr);
}

// The button chosen, the key of the list (or any key) pressed, or 0 when the
// time-out passes first.
uint8_t Answer(Ending ending, const ButtonRow& row, int buttonRow, std::string_view upperKeys,
               Wait& wait) {
  if (ending == Ending::Buttons) {
    wait.timed = false;
    return SelectButton(row.buttons, buttonRow, wait);
  }
  Key key;
  while (NextKey(wait, key)) {
    if (ending != Ending::KeyList ||
        upperKeys.find(static_cast<char>(key.code)) != std::string::npos) {
      return key.code;
    }
  }
  return 0;
}

}  // namespace

void SetBoxColors(int frameForeground, int frameBackground, int textForeground,
                  int textBackground) {
  state.box.frame = {static_cast<uint8_t>(frameForeground), static_cast<uint8_t>(frameBackground)};
  state.box.text = {static_cast<uint8_t>(textForeground), static_cast<uint8_t>(textBackground)};
}

uint8_t CENTERTEXT(std::string_view textIn, std::string_view keys) {
  BoxSettings& box = state.box;
  if (!box.KeepBoxes && box.OpenBoxCount != 0) {
    PopWindow();
    --box.OpenBoxCount;
  }
  std::string text(textIn);
  const TextOptions options = TakeOptions(text);
  if (text.empty()) return 0;

  const std::string upperKeys = Upper(keys);
  const std::size_t buttonsAt = upperKeys.find("BUTTONS=");
  ButtonRow row;
  if (buttonsAt != std::string::npos) row = ReadButtons(keys.substr(buttonsAt + 8));
  const Ending ending = EndingOf(keys, !row.buttons.empty(), buttonsAt != std::string::npos);
  // As many lines as fit between the top and the bottom of the screen.
  const int extra = row.buttons.empty() ? 0 : 3;
  const std::vector<std::string> lines =
      SplitLines(text, static_cast<std::size_t>(screen::ScreenRows() - 5 - extra));
  const Place place = PlaceBox(lines, row, ending, options.centre);

  const Saved saved = OpenBox(place);
  const int buttonRow = place.top + place.h - 1;
  FillBox(place, lines, row, buttonRow);
  platform::RestoreTextWindow(saved.cursor);

  if (ending == Ending::NoWait || ending == Ending::NoWaitHidden) {
    platform::RestoreConsoleCursor(saved.cursor);
    if (ending == Ending::NoWait) screen::SetCursorShape(saved.shape);
    screen::PopColors();
    screen::state.RowColMode = saved.rowColMode;
    if (saved.pushed) ++box.OpenBoxCount;
    screen::RefreshShadow();
    return 0;
  }
  Wait wait;
  wait.timed = options.timed;
  if (IsPrompt(ending)) ShowPrompt(place, ending, wait);
  screen::RefreshShadow();

  const uint8_t savedContext = runtime::state.keys.HelpContext;
  runtime::state.keys.HelpContext = kBoxHelpContext;
  wait.start = platform::Ticks();
  wait.lastScroll = wait.start;
  wait.ticks = static_cast<uint32_t>(options.seconds) * 182 / 10;
  const uint8_t result = Answer(ending, row, buttonRow, upperKeys, wait);
  runtime::state.keys.HelpContext = savedContext;

  screen::SetCursorShape(saved.shape);
  platform::RestoreConsoleCursor(saved.cursor);
  screen::PopColors();
  if (saved.pushed) PopWindow();
  screen::state.RowColMode = saved.rowColMode;
  return result;
}

}  // namespace windows
