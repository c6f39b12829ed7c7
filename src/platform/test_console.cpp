// The in-process console for tests: VideoMemory stays in the process and keys
// come from a script (see TypeKeys); nothing reaches a terminal.
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/system.h"

namespace platform {

namespace {
void TestStart() {}
void TestStop() {}
void TestPresent() {}
void TestPoll(int timeoutMs) {
  // An idle poll stands for about a millisecond of waiting, or the wait asked for.
  if (KeyQueueEmpty()) AdvanceTestClockMs(timeoutMs > 0 ? timeoutMs : 1);
}
void TestBell() {}
}  // namespace

const ConsoleBackend kTestConsole = {"test", TestStart, TestStop, TestPresent, TestPoll, TestBell};

}  // namespace platform
