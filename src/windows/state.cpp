// The windows layer's state, its two unit starts and their exit handlers.
#include "platform/system.h"
#include "runtime/hooks.h"
#include "screen/screen.h"
#include "windows/windows.h"

namespace windows {

WindowsState state;

namespace {

// At program end the windows are dropped without writing their cells back:
// the halt screen (or the last screen) must stay as it is.
void FreeWindowStack() {
  while (WindowEntry* entry = state.stack.top) {
    if (entry->region.cells) platform::FreeMem(entry->region.cells, entry->region.size);
    state.stack.top = entry->below;
    platform::FreeMem(entry, sizeof(WindowEntry));
  }
}

void FreeScale() {
  ScaleState& s = state.scale;
  if (s.region.cells) platform::FreeMem(s.region.cells, s.region.size);
  s.region = SavedRegion{};
  if (s.ScaleOpen && runtime::registry.ScaleStep == AdvanceScale) {
    runtime::registry.ScaleStep = nullptr;
  }
  s.ScaleOpen = false;
}

void ExitMessageBoxes() {
  FreeScale();
  screen::SetCursorShape(state.box.StartCursor);
}

}  // namespace

void StartWindowStack() {
  FreeWindowStack();
  platform::AddExitHandler(FreeWindowStack);
}

void StartMessageBoxes() {
  FreeScale();
  state.box = BoxSettings{};
  state.scaleSettings = ScaleSettings{};
  state.scale = ScaleState{};
  state.box.StartCursor = screen::GetCursorShape();
  // Half-block shadows need a colour display; a monochrome adapter has the
  // video segment B000h.
  state.box.Buttons3D = screen::state.video.Segment != 0xB000;
  platform::AddExitHandler(ExitMessageBoxes);
}

void Start() {
  StartWindowStack();
  StartMessageBoxes();
}

}  // namespace windows
