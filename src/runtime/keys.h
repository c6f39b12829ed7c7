// Key reading with the idle and help hooks.
#pragma once

#include <cstdint>

namespace runtime {

struct KeyState {
  void (*IdleProc)() = nullptr;
  void (*HelpProc)(uint8_t& scan) = nullptr;
  bool HelpOn = false;
  uint8_t HelpKeys[3] = {0xBB, 0xD4, 0xDE};
  uint8_t HelpContext = 0;
  uint8_t LastScanCode = 0;
  // The screen layer's coordinate mode, kept across IdleProc; set by the screen layer.
  bool* CoordinateMode = nullptr;
};

bool KeyWaiting();
uint8_t GetKey();

}  // namespace runtime
