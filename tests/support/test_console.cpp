#include "support/test_console.h"

#include "platform/platform.h"

namespace platform {

namespace {

struct TestConsoleState {
  int64_t clockMs = 0;
  // Idle looks at the keyboard without a key in the script. A program
  // waiting far longer than any test would is a test waiting on an empty
  // script.
  int64_t idlePolls = 0;
  bool (*feeder)() = nullptr;
};
TestConsoleState console;
constexpr int64_t kIdlePollLimit = 3'600'000;  // an hour of virtual milliseconds

// Asks the feeder for keys; true when the queue holds one afterwards.
bool Fed() {
  return console.feeder && console.feeder() && !KeyQueueEmpty();
}

void TestStart() {
  console = TestConsoleState{};
}
void TestStop() {}
void TestPresent() {}

bool TestKeyPressed() {
  // An idle look stands for about a millisecond of waiting.
  if (KeyQueueEmpty()) ++console.clockMs;
  if (!KeyQueueEmpty()) {
    console.idlePolls = 0;
    return true;
  }
  if (++console.idlePolls % kFeedAfterIdlePolls == 0 && Fed()) {
    console.idlePolls = 0;
    return true;
  }
  if (console.idlePolls > kIdlePollLimit) {
    console.idlePolls = 0;
    throw KeyScriptEmpty();
  }
  return false;
}

void TestWaitForKey() {
  if (!Fed()) throw KeyScriptEmpty();
}

int64_t TestNow() {
  return console.clockMs;
}
void TestDelay(int ms) {
  console.clockMs += ms;
}
void TestBell() {}

}  // namespace

const ConsoleBackend kTestConsole = {"test",      TestStart,      TestStop,
                                     TestPresent, TestKeyPressed, TestWaitForKey,
                                     TestNow,     TestDelay,      TestBell};

void TypeKeys(std::string_view bytes) {
  for (unsigned char b : bytes) PushKeyChar(b);
}

void SetKeyFeeder(bool (*next)()) {
  console.feeder = next;
}

void AdvanceTestClockMs(int64_t ms) {
  console.clockMs += ms;
}

}  // namespace platform
