// The text screen: 80 x ScreenRows cells of two bytes (character, attribute),
// addressed as a PC text screen. Only the direct writers of the screen layer and
// the console module touch VideoMemory; the console backend presents it.
#pragma once

#include <cstdint>

namespace platform {

inline constexpr int kColumns = 80;
inline constexpr int kScreenRows = 25;
inline constexpr int kVideoBytes = kColumns * kScreenRows * 2;

// The cursor shape that hides the cursor.
inline constexpr uint16_t kCursorHidden = 0x2020;

struct VideoState {
  uint8_t cells[kVideoBytes];
  int cursorColumn;  // zero-based hardware cursor
  int cursorRow;
  uint16_t cursorShape;
  int64_t lastPresentMs;
  bool frameNow;  // the next presentation skips the frame limit
};

// Byte view of the cells (in the platform state), as video memory at
// B800h:0000.
uint8_t* VideoMemory();

int ScreenRows();
void SetHardwareCursor(int column0, int row0);
void SetCursorShapeWord(uint16_t shape);
uint16_t CursorShapeWord();

// Presents changed cells now (the shadow-buffer refresh).
void PresentScreen();
// The same past the terminal's frame limit: for a line that announces a long
// operation, which must be seen before the operation starts.
void PresentScreenNow();
// Called after a write into video memory: presents when the last presentation
// is more than about 20 ms old, so long passes stay visible.
void NoteScreenWrite();

}  // namespace platform
