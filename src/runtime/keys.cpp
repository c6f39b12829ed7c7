#include "runtime/keys.h"

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/system.h"
#include "runtime/errors.h"

namespace runtime {

bool KeyWaiting() {
  if (platform::KeyPressed()) {
    keys.LastScanCode = platform::PeekScanCode();
    return true;
  }
  if (keys.IdleProc) {
    int x = platform::ConWhereX(), y = platform::ConWhereY();
    bool mode = keys.CoordinateMode ? *keys.CoordinateMode : false;
    keys.IdleProc();
    platform::ConGotoXY(x, y);
    if (keys.CoordinateMode) *keys.CoordinateMode = mode;
  }
  return false;
}

uint8_t GetKey() {
  for (;;) {
    while (!KeyWaiting()) {
    }
    uint8_t scan = keys.LastScanCode;
    uint8_t ch = platform::ReadKeyByte();
    bool helpKey = ch == 0 && (scan == keys.HelpKeys[0] || scan == keys.HelpKeys[1] ||
                               scan == keys.HelpKeys[2]);
    uint8_t context = keys.HelpContext;
    if (keys.HelpOn && context != 0 && context != 8 && context != 9 && helpKey) {
      while (platform::KeyPressed()) platform::ReadKeyByte();
      if (keys.HelpProc) {
        keys.HelpProc(scan);
        continue;
      }
      RaiseError(220, "BRIMO Internal Error: NIL Help Proc");
      platform::Halt(0);
    }
    return ch;
  }
}

}  // namespace runtime
