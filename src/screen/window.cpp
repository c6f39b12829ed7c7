// Writing relative to the console text window, and the coordinate mode.
#include <algorithm>

#include "platform/console.h"
#include "platform/platform.h"
#include "platform/video.h"
#include "screen/screen.h"

namespace screen {

namespace {

// Absolute 1-based position of a window-relative 1-based one.
int AbsColumn(int column) {
  return column + platform::state.textWindow.left;
}
int AbsRow(int row) {
  return row + platform::state.textWindow.top;
}

}  // namespace

int ScreenRows() {
  return platform::ScreenRows();
}

int WindowWidth() {
  return platform::state.textWindow.right - platform::state.textWindow.left + 1;
}

void SetRowColMode(int mode) {
  state.RowColMode = mode == 1;
  // The status row follows the numbering: zero-based while the mode is on.
  if (state.RowColMode && state.StatusRow > 0) {
    --state.StatusRow;
  } else {
    ++state.StatusRow;
  }
}

void ApplyRowColMode(int& first, int& second) {
  if (!state.RowColMode) return;
  int row = first + 1;
  int column = second + 1;
  column = std::clamp(column, 1, platform::kColumns);
  row = std::clamp(row, 1, ScreenRows());
  first = column;
  second = row;
}

void SayAt(int column, int row, std::string_view text) {
  ApplyRowColMode(column, row);
  if (row == 0) row = 1;
  if (text.size() > kMaxText) text = text.substr(0, kMaxText);
  WriteCells(text, AbsRow(row), AbsColumn(column), state.NormalColor);
  platform::ConGotoXY(column + static_cast<int>(text.size()), row);
  RefreshShadow();
}

void PaintAttr(int column, int row, int count, int foreground, int background) {
  ApplyRowColMode(column, row);
  WriteAttrs(count, AbsRow(row), AbsColumn(column),
             static_cast<uint8_t>(foreground + 16 * background));
}

void ClearEol(int column, int row) {
  ApplyRowColMode(column, row);
  int count = WindowWidth() - column + 1;
  if (count > 0) {
    WriteCells(std::string(count, ' '), AbsRow(row), AbsColumn(column), state.NormalColor);
  }
  platform::ConGotoXY(column, row);
  RefreshShadow();
}

}  // namespace screen
