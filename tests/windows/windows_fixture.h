// A fresh program for every windows test: the test console, the runtime, the
// data-file and screen layers and this layer started anew, and a screen full
// of distinct cells so that any cell not put back shows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dbf/dbf.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/system.h"
#include "platform/video.h"
#include "runtime/errors.h"
#include "runtime/hooks.h"
#include "runtime/keys.h"
#include "runtime/runtime.h"
#include "screen/fixture.h"
#include "screen/screen.h"
#include "windows/windows.h"

namespace windows_test {

using Screen = std::vector<uint8_t>;

inline Screen Snapshot() {
  const uint8_t* v = platform::VideoMemory();
  return Screen(v, v + platform::kColumns * platform::ScreenRows() * 2);
}

// Cells are read as the screen layer's tests read them.
using screen_test::AttrAt;
using screen_test::CharAt;
using screen_test::TextAt;

// Every cell differs from its neighbours in character and attribute.
inline void FillPattern() {
  uint8_t* v = platform::VideoMemory();
  int cells = platform::kColumns * platform::ScreenRows();
  for (int i = 0; i < cells; ++i) {
    v[i * 2] = static_cast<uint8_t>('!' + i % 90);
    v[i * 2 + 1] = static_cast<uint8_t>(i * 7 % 256);
  }
}

// Overwrites a rectangle with one character and attribute.
inline void Paint(int left, int top, int right, int bottom, char ch, uint8_t attr) {
  for (int row = top; row <= bottom; ++row) {
    screen::WriteCells(std::string(right - left + 1, ch), row, left, attr);
  }
}

// Memory in use through the platform limit.
inline std::size_t MemoryInUse() {
  return platform::kDefaultMemoryLimit - platform::MaxAvail();
}

// Called by the key reader while no key waits: lets a test look at a box that
// is waiting and then type the keys that end it.
inline std::function<void()> idle;
inline void CallIdle() {
  // A copy runs, so that the function may replace or clear itself.
  if (auto f = idle) f();
}

class WindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::StartConsole(platform::kTestConsole);
    platform::SetHaltThrows(true);
    platform::ClearExitHandlers();
    platform::FlushKeys();
    platform::SetMemoryLimit(platform::kDefaultMemoryLimit);
    runtime::Start();
    dbf::Start();
    screen::Start();
    windows::Start();
    platform::ConGotoXY(5, 7);  // the cursor at column 5, row 7
    screen::SetCursorShape(0x0607);
    FillPattern();
    idle = nullptr;
    runtime::keys.IdleProc = CallIdle;
  }
  void TearDown() override {
    idle = nullptr;
    runtime::keys.IdleProc = nullptr;
    platform::FlushKeys();
    platform::SetMemoryLimit(platform::kDefaultMemoryLimit);
    platform::ClearExitHandlers();
  }
};

}  // namespace windows_test
