// The direct writers: the only code that touches video memory. Every write is
// kept inside the 80 x ScreenRows cells, so a position off the screen loses
// the cells that fall outside instead of touching other memory.
#include <algorithm>

#include "platform/video.h"
#include "screen/screen.h"

namespace screen {

namespace {

int CellCount() {
  return platform::kColumns * platform::ScreenRows();
}

// Clips the run [first, first + count) to the screen; returns the number of
// cells skipped at the front.
int ClipRun(int& first, int& count) {
  int skipped = 0;
  if (first < 0) {
    skipped = -first;
    count -= skipped;
    first = 0;
  }
  count = std::min(count, CellCount() - first);
  if (count < 0) count = 0;
  return skipped;
}

}  // namespace

void WriteCells(std::string_view text, int row, int column, uint8_t attr) {
  int first = CellIndex(column, row);
  int count = static_cast<int>(text.size());
  int skipped = ClipRun(first, count);
  if (count == 0) return;
  uint8_t* cell = platform::VideoMemory() + first * 2;
  for (int i = 0; i < count; ++i) {
    cell[i * 2] = static_cast<uint8_t>(text[skipped + i]);
    cell[i * 2 + 1] = attr;
  }
  platform::NoteScreenWrite();
}

void WriteAttrs(int count, int row, int column, uint8_t attr) {
  int first = CellIndex(column, row);
  ClipRun(first, count);
  if (count == 0) return;
  uint8_t* cell = platform::VideoMemory() + first * 2;
  for (int i = 0; i < count; ++i) cell[i * 2 + 1] = attr;
  platform::NoteScreenWrite();
}

void SaveScreenCells(int fromCell, uint8_t* buffer, int count) {
  int skipped = ClipRun(fromCell, count);
  if (count == 0) return;
  std::copy_n(platform::VideoMemory() + fromCell * 2, count * 2, buffer + skipped * 2);
}

void RestoreScreenCells(const uint8_t* buffer, int toCell, int count) {
  int skipped = ClipRun(toCell, count);
  if (count == 0) return;
  std::copy_n(buffer + skipped * 2, count * 2, platform::VideoMemory() + toCell * 2);
  platform::NoteScreenWrite();
}

// The terminal is updated at most about 50 times a second; every wait for a
// key and every delay presents the screen anyway, so nothing stays unseen.
void RefreshShadow() {
  if (state.video.ShadowBuffer) platform::NoteScreenWrite();
}

}  // namespace screen
