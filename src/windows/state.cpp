// The windows layer's state, its two unit starts and their exit handlers.
#include "platform/memory.h"
#include "runtime/hooks.h"
#include "runtime/runtime.h"
#include "screen/screen.h"
#include "windows/windows.h"

namespace windows {

WindowsState state;

namespace {

// At program end the windows are dropped without writing their cells back:
// the halt screen (or the last screen) must stay as it is.
// One entry at a time, so that a deep stack needs no deep recursion.
void FreeWindowStack() {
  while (state.stack.top) {
    platform::Block<WindowEntry> entry = std::move(state.stack.top);
    state.stack.top = std::move(entry->below);
  }
}

void FreeScale() {
  ScaleState& s = state.scale;
  s.region = SavedRegion{};
  if (s.ScaleOpen && runtime::state.registry.ScaleStep == AdvanceScale) {
    runtime::state.registry.ScaleStep = nullptr;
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
