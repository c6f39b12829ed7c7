// Framed boxes: frame styles, shadow, title and the opening animation in
// which the box grows from its centre.
#include <algorithm>
#include <cmath>

#include "platform/console.h"
#include "platform/system.h"
#include "screen/screen.h"

namespace screen {

namespace {

// Per style: upper-left, bottom line, top line, upper-right, side,
// lower-left, lower-right (code page 437).
struct FrameChars {
  uint8_t upperLeft, bottom, top, upperRight, side, lowerLeft, lowerRight;
};
constexpr FrameChars kFrames[6] = {
    {},
    {0xDA, 0xC4, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9},  // single line
    {0xC9, 0xCD, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC},  // double line
    {0xDB, 0xDC, 0xDF, 0xDB, 0xDB, 0xDB, 0xDB},  // solid block
    {0xD6, 0xC4, 0xC4, 0xB7, 0xBA, 0xD3, 0xBD},  // double sides
    {0xD5, 0xCD, 0xCD, 0xB8, 0xB3, 0xD4, 0xBE},  // double top and bottom
};

void PutChar(int column, int row, uint8_t ch, uint8_t attr) {
  WriteCells(std::string(1, static_cast<char>(ch)), row, column, attr);
}

void ClearArea(int column1, int row1, int column2, int row2) {
  int left = std::max(column1, 1), right = std::min(column2, 80);
  int top = std::max(row1, 1), bottom = std::min(row2, ScreenRows());
  if (left > right) return;
  std::string blanks(right - left + 1, ' ');
  for (int row = top; row <= bottom; ++row) WriteCells(blanks, row, left, state.NormalColor);
}

void DrawLines(int column1, int row1, int column2, int row2, const FrameChars& f) {
  uint8_t attr = state.NormalColor;
  int width = column2 - column1 + 1;
  if (width > 0) {
    WriteCells(std::string(width, static_cast<char>(f.top)), row1, column1, attr);
    WriteCells(std::string(width, static_cast<char>(f.bottom)), row2, column1, attr);
  }
  for (int row = row1; row <= row2; ++row) {
    PutChar(column1, row, f.side, attr);
    PutChar(column2, row, f.side, attr);
  }
  PutChar(column1, row1, f.upperLeft, attr);
  PutChar(column2, row1, f.upperRight, attr);
  PutChar(column1, row2, f.lowerLeft, attr);
  PutChar(column2, row2, f.lowerRight, attr);
}

void DrawShadow(int column1, int row1, int column2, int row2) {
  uint8_t attr = state.ShadowColor;
  int width = column2 <= 78 ? 2 : column2 == 79 ? 1 : 0;
  int lastRow = std::min(row2 + 1, ScreenRows());
  if (width > 0) {
    for (int row = row1 + 1; row <= lastRow; ++row) WriteAttrs(width, row, column2 + 1, attr);
  }
  int bottom = column2 - column1 - 1 + width;
  if (bottom > 0 && ScreenRows() > row2) WriteAttrs(bottom, row2 + 1, column1 + 2, attr);
}

void DrawTitle(int column1, int row1, int column2, std::string_view title) {
  int room = column2 - column1;
  if (title.empty() || room <= 0) return;
  if (static_cast<int>(title.size()) > room) title = title.substr(0, room);
  int length = static_cast<int>(title.size());
  WriteCells(title, row1, column1 + 1 + (room - length) / 2, state.NormalColor);
}

}  // namespace

void DrawFrame(int column1, int row1, int column2, int row2, uint8_t style,
               std::string_view title) {
  const platform::ConsoleCursor kept = platform::SaveConsoleCursor();
  platform::ConSetTextAttr(state.NormalColor);
  if (state.ClearBoxes) ClearArea(column1, row1, column2, row2);

  // An unknown style draws the single frame, and so loses its shadow flag.
  bool shadow = false;
  if ((style & 0x7F) > 5) {
    style = 1;
  } else {
    shadow = (style & kStyleShadow) != 0;
    style &= 0x7F;
  }
  if (style > 0) DrawLines(column1, row1, column2, row2, kFrames[style]);
  if (shadow) DrawShadow(column1, row1, column2, row2);
  DrawTitle(column1, row1, column2, title);

  // Setting the window back puts the console cursor at its home, as the
  // console does whenever its window is set.
  const platform::TextWindow& w = kept.window;
  platform::ConWindow(w.left + 1, w.top + 1, w.right + 1, w.bottom + 1);
  RefreshShadow();
}

void Box(int column1, int row1, int column2, int row2, uint8_t style, std::string_view title) {
  int cursorX = platform::ConWhereX(), cursorY = platform::ConWhereY();
  bool rowColMode = state.RowColMode;
  ApplyRowColMode(column1, row1);
  ApplyRowColMode(column2, row2);
  state.RowColMode = false;

  bool animate = state.ExplodeMode == kExplodeAlways ||
                 (state.ExplodeMode == kExplodeOnRequest && (style & kStyleExplode) != 0);
  style &= static_cast<uint8_t>(~kStyleExplode);

  // Inverted corners would never be reached by growing outwards.
  if (animate && column1 <= column2 && row1 <= row2) {
    double centreX = (column1 + column2) / 2.0, centreY = (row1 + row2) / 2.0;
    double stepX = (column2 - column1) / 20.0, stepY = (row2 - row1) / 20.0;
    double left = centreX - stepX, right = centreX + stepX;
    double top = centreY - stepY, bottom = centreY + stepY;
    // Growing by a twentieth per step meets the corners well within 20 steps.
    for (int step = 0; step < 20; ++step) {
      if (std::trunc(left) <= column1 && std::trunc(right) >= column2 && std::trunc(top) <= row1 &&
          std::trunc(bottom) >= row2) {
        break;
      }
      left = std::max(left, double(column1));
      right = std::min(right, double(column2));
      top = std::max(top, double(row1));
      bottom = std::min(bottom, double(row2));
      DrawFrame(int(left), int(top), int(right), int(bottom), style, title);
      platform::DelayMs(state.ExplodeDelay);
      left -= stepX;
      right += stepX;
      top -= stepY;
      bottom += stepY;
    }
  }
  DrawFrame(column1, row1, column2, row2, style, title);

  platform::ConGotoXY(cursorX, cursorY);
  state.RowColMode = rowColMode;
}

}  // namespace screen
