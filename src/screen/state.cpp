// The screen layer's state, its start and its exit handler.
#include "platform/system.h"
#include "platform/video.h"
#include "runtime/keys.h"
#include "runtime/language.h"
#include "runtime/runtime.h"
#include "screen/screen.h"

namespace screen {

ScreenState state;

void ExitScreen() {
  if (state.ReleaseAllGets) state.ReleaseAllGets();
  CursorOn();
}

void Start() {
  // A fresh start gives back the nodes of an earlier run's colour stack, one
  // at a time, so that a deep stack needs no deep recursion.
  while (state.ColorStack) {
    platform::Block<ColorNode> node = std::move(state.ColorStack);
    state.ColorStack = std::move(node->Below);
  }
  state = ScreenState{};
  // A cursor that nobody has shaped yet is the adapter's normal cursor.
  if (platform::CursorShapeWord() == 0) SetCursorShape(state.video.NormalCursor);
  state.video.StartCursor = GetCursorShape();
  // The key reader keeps the coordinate mode across its idle procedure.
  runtime::state.keys.CoordinateMode = &state.RowColMode;
  platform::AddExitHandler(ExitScreen);
  SetLanguage(runtime::state.lang.Language);
}

}  // namespace screen
