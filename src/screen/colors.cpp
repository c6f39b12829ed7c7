// The colour settings and their stack.
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/memory.h"
#include "platform/platform.h"
#include "runtime/errors.h"
#include "screen/screen.h"

namespace screen {

namespace {

// The console's colour rules: a foreground above 15 keeps its low four bits
// and turns on blink; the background keeps its low three bits.
uint8_t ConsoleAttr(int foreground, int background) {
  uint8_t fg = foreground > 15 ? static_cast<uint8_t>((foreground & 0x0F) | 0x80)
                               : static_cast<uint8_t>(foreground & 0x0F);
  return static_cast<uint8_t>(fg | ((background & 0x07) << 4));
}

}  // namespace

void SetColors(int foreground, int background, int enhancedForeground, int enhancedBackground) {
  state.EnhancedColor = ConsoleAttr(enhancedForeground, enhancedBackground);
  state.NormalColor = ConsoleAttr(foreground, background);
  platform::ConSetTextAttr(state.NormalColor);
}

void GetColors(uint8_t& foreground, uint8_t& background, uint8_t& enhancedForeground,
               uint8_t& enhancedBackground) {
  foreground = state.NormalColor & 0x0F;
  background = state.NormalColor >> 4;
  enhancedForeground = state.EnhancedColor & 0x0F;
  enhancedBackground = state.EnhancedColor >> 4;
}

void SetGetColor(int foreground, int background) {
  state.GetColor = static_cast<uint8_t>(foreground + 16 * background);
}

void PushColors() {
  // Asked first, so that a shortage leaves the stack as it was.
  if (platform::MaxAvail() <= sizeof(ColorNode)) {
    runtime::RaiseError(217, "[PushColors]");
    return;
  }
  platform::Block<ColorNode> node =
      platform::New<ColorNode>(state.NormalColor, state.EnhancedColor, state.GetColor,
                               platform::state.textWindow.textAttr, platform::Block<ColorNode>());
  if (!node) {
    runtime::RaiseError(217, "[PushColors]");
    return;
  }
  node->Below = std::move(state.ColorStack);
  state.ColorStack = std::move(node);
}

void PopColors() {
  platform::Block<ColorNode> node = std::move(state.ColorStack);
  if (!node) {
    runtime::RaiseError(217, cp437("Leeres Farben Stack [PopColors]"));
    return;
  }
  state.ColorStack = std::move(node->Below);
  state.NormalColor = node->Normal;
  state.EnhancedColor = node->Enhanced;
  state.GetColor = node->Get;
  platform::ConSetTextAttr(node->TextAttr);
}

}  // namespace screen
