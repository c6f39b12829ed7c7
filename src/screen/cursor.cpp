// The hardware cursor: shape and visibility. The terminal is a colour
// adapter, so the shapes are the colour ones (normal 0607h, insert 0407h).
#include <algorithm>

#include "platform/platform.h"
#include "platform/video.h"
#include "screen/screen.h"

namespace screen {

void SetCursorShape(uint16_t shape) {
  platform::SetCursorShapeWord(shape);
}

uint16_t GetCursorShape() {
  return platform::CursorShapeWord();
}

void CursorOff() {
  SetCursorShape(platform::kCursorHidden);
}

void CursorOn() {
  SetCursorShape(state.InsertMode ? state.video.InsertCursor : state.video.NormalCursor);
}

bool CursorVisible() {
  int startLine = GetCursorShape() >> 8;
  int lastRow = ScreenRows() - 1;
  return startLine < 8 && platform::state.video.cursorColumn <= 80 &&
         platform::state.video.cursorRow < std::max(26, lastRow + 2);
}

}  // namespace screen
