#include "platform/video.h"

#include "platform/console.h"
#include "platform/platform.h"
#include "platform/system.h"

namespace platform {

VideoState video = {};

namespace {
constexpr int kWritesPerClockLook = 2048;
}

int ScreenRows() {
  return kScreenRows;
}

void SetHardwareCursor(int column0, int row0) {
  video.cursorColumn = column0;
  video.cursorRow = row0;
}

void SetCursorShapeWord(uint16_t shape) {
  video.cursorShape = shape;
}
uint16_t CursorShapeWord() {
  return video.cursorShape;
}

void PresentScreen() {
  video.lastPresentMs = MonotonicMs();
  Console().present();
}

void PresentScreenNow() {
  video.frameNow = true;
  PresentScreen();
  video.frameNow = false;
}

void NoteScreenWrite() {
  // The writers of a long pass call this for every cell or line they write:
  // the clock is read only every few thousand calls.
  if (++state.writesSinceClock < kWritesPerClockLook) return;
  state.writesSinceClock = 0;
  if (MonotonicMs() - video.lastPresentMs > 20) PresentScreen();
}

}  // namespace platform
