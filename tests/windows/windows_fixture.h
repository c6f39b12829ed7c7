// A fresh program for every windows test: the test console, the runtime, the
// data-file and screen layers and this layer started anew, and a screen full
// of distinct cells so that any cell not put back shows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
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
#include "support/layers.h"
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

// An expected screen: the screen before the box, with cells laid over it.
struct Expected {
  Screen cells = Snapshot();

  void Put(int column, int row, std::string_view text, uint8_t attr) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      int cell = screen::CellIndex(column + static_cast<int>(i), row) * 2;
      cells[cell] = static_cast<uint8_t>(text[i]);
      cells[cell + 1] = attr;
    }
  }
  void Put(int column, int row, int count, char ch, uint8_t attr) {
    Put(column, row, std::string(count, ch), attr);
  }
  void Attr(int column, int row, int count, uint8_t attr) {
    for (int i = 0; i < count; ++i) cells[(screen::CellIndex(column + i, row)) * 2 + 1] = attr;
  }
  // A frame from column1 to column2 and row1 to row2, blank inside: single
  // lines unless the corner, line, side and corner characters are given.
  void Frame(int c1, int r1, int c2, int r2, uint8_t attr,
             const char* chars = "\xDA\xC4\xBF\xB3\xC0\xD9") {
    Put(c1, r1, std::string(1, chars[0]) + std::string(c2 - c1 - 1, chars[1]) + chars[2], attr);
    for (int row = r1 + 1; row < r2; ++row) {
      Put(c1, row, std::string(1, chars[3]) + std::string(c2 - c1 - 1, ' ') + chars[3], attr);
    }
    Put(c1, r2, std::string(1, chars[4]) + std::string(c2 - c1 - 1, chars[1]) + chars[5], attr);
  }
};

// Reports the first cells that differ, as column,row: character/attribute.
inline std::string Differences(const Screen& want, const Screen& got) {
  std::string out;
  int shown = 0;
  for (std::size_t i = 0; i < want.size() && shown < 12; i += 2) {
    if (want[i] == got[i] && want[i + 1] == got[i + 1]) continue;
    int cell = static_cast<int>(i / 2);
    char line[96];
    std::snprintf(line, sizeof line, " (%d,%d) want %02X/%02X got %02X/%02X", cell % 80 + 1,
                  cell / 80 + 1, want[i], want[i + 1], got[i], got[i + 1]);
    out += line;
    ++shown;
  }
  return out;
}

inline void ExpectScreen(const Expected& want) {
  const Screen got = Snapshot();
  EXPECT_TRUE(got == want.cells) << Differences(want.cells, got);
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
    test_support::StartLayers(test_support::Layer::Windows);
    platform::ConGotoXY(5, 7);  // the cursor at column 5, row 7
    screen::SetCursorShape(0x0607);
    FillPattern();
    idle = nullptr;
    runtime::state.keys.IdleProc = CallIdle;
  }
  void TearDown() override {
    idle = nullptr;
    runtime::state.keys.IdleProc = nullptr;
    platform::FlushKeys();
    platform::SetMemoryLimit(platform::kDefaultMemoryLimit);
    platform::ClearExitHandlers();
  }
};

}  // namespace windows_test
