#include "platform/keyboard.h"

#include "platform/console.h"
#include "platform/platform.h"

namespace platform {

void PushKeyChar(uint8_t ch) {
  state.keys.push_back(ch);
}
void PushKeyExtended(uint8_t scan) {
  state.keys.push_back(0);
  state.keys.push_back(scan);
}
bool KeyQueueEmpty() {
  return state.keys.empty();
}

bool KeyPressed() {
  return Console().keyPressed();
}

uint8_t PeekScanCode() {
  const std::deque<uint8_t>& queue = state.keys;
  if (queue.empty()) return 0;
  if (queue.front() == 0 && queue.size() > 1) return queue[1];
  return 0;
}

uint8_t ReadKeyByte() {
  while (state.keys.empty()) Console().waitForKey();
  uint8_t b = state.keys.front();
  state.keys.pop_front();
  return b;
}

void FlushKeys() {
  state.keys.clear();
}

std::string ExtKey(uint8_t scan) {
  return std::string{'\0', static_cast<char>(scan)};
}

}  // namespace platform
