#include "platform/video.h"

#include "platform/console.h"
#include "platform/platform.h"
#include "platform/system.h"

namespace platform {

namespace {
constexpr int kWritesPerClockLook = 2048;
}

uint8_t* VideoMemory() {
  return state.video.cells;
}

int ScreenRows() {
  return kScreenRows;
}

void SetHardwareCursor(int column0, int row0) {
  state.video.cursorColumn = column0;
  state.video.cursorRow = row0;
}

void SetCursorShapeWord(uint16_t shape) {
  state.video.cursorShape = shape;
}
uint16_t CursorShapeWord() {
  return state.video.cursorShape;
}

void PresentScreen() {
  state.video.lastPresentMs = MonotonicMs();
  Console().present();
}

void PresentScreenNow() {
  state.video.frameNow = true;
  PresentScreen();
  state.video.frameNow = false;
}

void NoteScreenWrite() {
  // The writers of a long pass call this for every cell or line they write:
  // the clock is read only every few thousand calls.
  if (++state.writesSinceClock < kWritesPerClockLook) return;
  state.writesSinceClock = 0;
  if (MonotonicMs() - state.video.lastPresentMs > 20) PresentScreen();
}

}  // namespace platform
