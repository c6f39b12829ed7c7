// The window stack: each pop-up window saves the screen cells it will cover
// before it is drawn, and the last window opened is the first one closed.
#include <algorithm>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/memory.h"
#include "platform/platform.h"
#include "platform/video.h"
#include "runtime/errors.h"
#include "screen/screen.h"
#include "windows/windows.h"

namespace windows {

void SaveRegion(int left, int top, int right, int bottom, SavedRegion& region) {
  if (left == kTextWindow || top == kTextWindow || right == kTextWindow || bottom == kTextWindow) {
    const platform::TextWindow& w = platform::state.textWindow;
    left = w.left + 1;
    top = w.top + 1;
    right = w.right + 1;
    bottom = w.bottom + 1;
  }
  // Cells outside the screen cannot be saved; a rectangle that reaches past
  // an edge keeps the part that is on the screen.
  left = std::max(left, 1);
  top = std::max(top, 1);
  right = std::min(right, platform::kColumns);
  bottom = std::min(bottom, screen::ScreenRows());
  region.left = static_cast<uint8_t>(left);
  region.top = static_cast<uint8_t>(top);
  region.right = static_cast<uint8_t>(right);
  region.bottom = static_cast<uint8_t>(bottom);
  region.cells.reset();
  region.keep = false;
  if (left > right || top > bottom) return;

  int width = right - left + 1;
  std::size_t size = static_cast<std::size_t>(width) * 2 * (bottom - top + 1);
  if (platform::MaxAvail() < size) return;
  platform::Block<uint8_t[]> cells = platform::NewArray<uint8_t>(size);
  if (!cells) return;
  for (int row = top; row <= bottom; ++row) {
    screen::SaveScreenCells(screen::CellIndex(left, row), &cells[(row - top) * width * 2], width);
  }
  region.cells = std::move(cells);
}

void RestoreRegion(SavedRegion& region) {
  if (!region.cells || region.cells.size() == 0) return;
  int width = region.right - region.left + 1;
  for (int row = region.top; row <= region.bottom; ++row) {
    screen::RestoreScreenCells(&region.cells[(row - region.top) * width * 2],
                               screen::CellIndex(region.left, row), width);
  }
  screen::RefreshShadow();
  if (!region.keep) region.cells.reset();
}

void PushWindow(int left, int top, int right, int bottom) {
  platform::Block<WindowEntry> entry = platform::New<WindowEntry>();
  if (!entry) {
    runtime::RaiseError(217, cp437("Arbeitsspeicher ungenügend [PushWindow]"));
    return;
  }
  SaveRegion(left, top, right, bottom, entry->region);
  // Nothing could be saved: the window goes without a place on the stack.
  if (!entry->region.cells) return;
  entry->below = std::move(state.stack.top);
  state.stack.top = std::move(entry);
}

void PopWindow() {
  WindowEntry* entry = state.stack.top.get();
  if (!entry) {
    runtime::RaiseError(218, "Empty Window Stack [PopWindow]");
    return;
  }
  if (entry->region.cells) {
    entry->region.keep = false;
    RestoreRegion(entry->region);
  }
  platform::Block<WindowEntry> popped = std::move(state.stack.top);
  state.stack.top = std::move(popped->below);
}

int WindowDepth() {
  int depth = 0;
  for (const WindowEntry* e = state.stack.top.get(); e; e = e->below.get()) ++depth;
  return depth;
}

}  // namespace windows
