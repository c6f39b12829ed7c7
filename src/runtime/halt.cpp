// The halt screen: the last thing a failed run shows, and how it ends.
#include <string>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/system.h"
#include "runtime/errors.h"
#include "runtime/keys.h"
#include "runtime/runtime.h"

namespace runtime {

void ErrorHalt() {
  if (state.errors.ErrorProc) {
    state.errors.ErrorProc();
    return;
  }
  if (state.errors.ErrorCode == 0) return;
  std::string message = ErrorMessage(state.errors.ErrorCode);

  platform::ConWrite("\a\r\n");
  int lines = 1;
  for (char c : state.errors.ErrorText) lines += c == '\n';
  if (state.errors.WaitOnHalt) ++lines;

  platform::ConWindow(1, 1, 80, lines + 5);
  platform::ConSetTextAttr(0x0E);
  platform::ConClrScr();
  std::string number = std::to_string(state.errors.ErrorCode);
  if (number.size() < 3) number.insert(0, 3 - number.size(), ' ');
  platform::ConWriteLn();
  platform::ConWriteLn("Programmhalt.");
  platform::ConWriteLn("Fehler Nr. " + number + " (" + message + ")");
  platform::ConWriteLn(state.errors.ErrorText);
  state.errors.ErrorText.clear();
  if (state.errors.WaitOnHalt) {
    platform::ConWriteLn(cp437("Weiter: Taste drücken."));
    platform::ConWrite(std::string(80, '-'));
    while (KeyWaiting()) GetKey();
    while (!KeyWaiting()) {
    }
    while (KeyWaiting()) GetKey();
  } else {
    platform::ConWrite(std::string(80, '-'));
  }
  platform::ConWindow(1, 1, 80, 25);
  platform::ConGotoXY(1, lines + 6);
  // The halt text must stay readable in the terminal once the shell is back.
  platform::KeepLinesAfterExit(0, lines + 4);
  platform::Halt(state.errors.ErrorCode);
}

}  // namespace runtime
