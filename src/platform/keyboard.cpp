#include "platform/keyboard.h"

#include <deque>

#include "platform/console.h"
#include "platform/system.h"
#include "platform/video.h"

namespace platform {

namespace {
std::deque<uint8_t> queue;
// Idle polls of the test console without a key in the script. A program
// waiting far longer than any test would is a test waiting on an empty script.
int64_t idlePolls = 0;
constexpr int64_t kIdlePollLimit = 3'600'000;  // an hour of virtual milliseconds
bool (*feeder)() = nullptr;

// Asks the feeder for keys; true when the queue holds one afterwards.
bool Fed() {
  return feeder && feeder() && !queue.empty();
}
}  // namespace

void PushKeyChar(uint8_t ch) {
  queue.push_back(ch);
}
void PushKeyExtended(uint8_t scan) {
  queue.push_back(0);
  queue.push_back(scan);
}
bool KeyQueueEmpty() {
  return queue.empty();
}

bool KeyPressed() {
  if (queue.empty()) Console().pollKeys(0);
  if (!queue.empty()) {
    idlePolls = 0;
    return true;
  }
  if (TestConsoleActive()) {
    if (++idlePolls % kFeedAfterIdlePolls == 0 && Fed()) {
      idlePolls = 0;
      return true;
    }
    if (idlePolls > kIdlePollLimit) {
      idlePolls = 0;
      throw KeyScriptEmpty();
    }
  } else {
    // Nothing waiting: present what the user should see and nap briefly.
    PresentScreen();
    Console().pollKeys(1);
  }
  return !queue.empty();
}

uint8_t PeekScanCode() {
  if (queue.empty()) return 0;
  if (queue.front() == 0 && queue.size() > 1) return queue[1];
  return 0;
}

uint8_t ReadKeyByte() {
  if (queue.empty()) {
    if (TestConsoleActive()) {
      if (!Fed()) throw KeyScriptEmpty();
    } else {
      PresentScreen();
      while (queue.empty()) Console().pollKeys(-1);
    }
  }
  uint8_t b = queue.front();
  queue.pop_front();
  return b;
}

void FlushKeys() {
  queue.clear();
}

void TypeKeys(std::string_view bytes) {
  for (unsigned char b : bytes) queue.push_back(b);
}

void SetKeyFeeder(bool (*next)()) {
  feeder = next;
}

std::string ExtKey(uint8_t scan) {
  return std::string{'\0', static_cast<char>(scan)};
}

}  // namespace platform
