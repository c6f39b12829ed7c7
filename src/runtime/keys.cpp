#include "runtime/keys.h"

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/system.h"
#include "runtime/errors.h"
#include "runtime/runtime.h"

namespace runtime {

bool KeyWaiting() {
  if (platform::KeyPressed()) {
    state.keys.LastScanCode = platform::PeekScanCode();
    return true;
  }
  if (state.keys.IdleProc) {
    int x = platform::ConWhereX(), y = platform::ConWhereY();
    bool mode = state.keys.CoordinateMode ? *state.keys.CoordinateMode : false;
    state.keys.IdleProc();
    platform::ConGotoXY(x, y);
    if (state.keys.CoordinateMode) *state.keys.CoordinateMode = mode;
  }
  return false;
}

uint8_t GetKey() {
  for (;;) {
    while (!KeyWaiting()) {
    }
    uint8_t scan = state.keys.LastScanCode;
    uint8_t ch = platform::ReadKeyByte();
    bool helpKey = ch == 0 && (scan == state.keys.HelpKeys[0] || scan == state.keys.HelpKeys[1] ||
                               scan == state.keys.HelpKeys[2]);
    uint8_t context = state.keys.HelpContext;
    if (state.keys.HelpOn && context != 0 && context != 8 && context != 9 && helpKey) {
      while (platform::KeyPressed()) platform::ReadKeyByte();
      if (state.keys.HelpProc) {
        state.keys.HelpProc(scan);
        continue;
      }
      RaiseError(220, "BRIMO Internal Error: NIL Help Proc");
      platform::Halt(0);
    }
    return ch;
  }
}

}  // namespace runtime
