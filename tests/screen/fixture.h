// A freshly started screen layer on the test console, with a known screen.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/system.h"
#include "platform/video.h"
#include "runtime/errors.h"
#include "runtime/keys.h"
#include "runtime/language.h"
#include "screen/screen.h"
#include "support/layers.h"

namespace screen_test {

// Fills the screen with a character and attribute, so that a write shows.
inline void FillScreen(char ch, uint8_t attr) {
  uint8_t* cells = platform::VideoMemory();
  for (int i = 0; i < platform::kColumns * platform::kScreenRows; ++i) {
    cells[i * 2] = static_cast<uint8_t>(ch);
    cells[i * 2 + 1] = attr;
  }
}

inline uint8_t CharAt(int column, int row) {
  return platform::VideoMemory()[screen::CellIndex(column, row) * 2];
}
inline uint8_t AttrAt(int column, int row) {
  return platform::VideoMemory()[screen::CellIndex(column, row) * 2 + 1];
}
// The characters of count cells from (column, row).
inline std::string TextAt(int column, int row, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) {
    s += static_cast<char>(platform::VideoMemory()[(screen::CellIndex(column, row) + i) * 2]);
  }
  return s;
}

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::StartLayers(test_support::Layer::Screen);
    FillScreen('.', 0x01);
  }
  void TearDown() override {
    platform::SetMemoryLimit(platform::kDefaultMemoryLimit);
    platform::ClearExitHandlers();
  }
};

}  // namespace screen_test
