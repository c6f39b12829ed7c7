// Cursor shapes and visibility, and the layer's exit handler.
#include "fixture.h"

namespace screen_test {
namespace {

using CursorTest = ScreenTest;

TEST_F(CursorTest, CursorOnChoosesTheShapeByInsertMode) {
  screen::CursorOff();
  EXPECT_EQ(screen::GetCursorShape(), 0x2020);
  EXPECT_FALSE(screen::CursorVisible());
  screen::CursorOn();
  EXPECT_EQ(screen::GetCursorShape(), 0x0607);
  EXPECT_TRUE(screen::CursorVisible());
  screen::state.InsertMode = true;
  screen::CursorOn();
  EXPECT_EQ(screen::GetCursorShape(), 0x0407);
  screen::SetCursorShape(0x0010);
  EXPECT_EQ(screen::GetCursorShape(), 0x0010);
}

TEST_F(CursorTest, StartKeepsTheCursorShapeFoundThere) {
  screen::SetCursorShape(0x0507);
  screen::Start();
  EXPECT_EQ(screen::state.video.StartCursor, 0x0507);
  EXPECT_EQ(screen::state.video.NormalCursor, 0x0607);
  EXPECT_EQ(screen::state.video.InsertCursor, 0x0407);
}

TEST_F(CursorTest, VisibilityDependsOnStartLineAndPosition) {
  struct Case {
    uint16_t shape;
    int column0, row0;
    bool visible;
  } cases[] = {
      {0x0607, 0, 0, true},    {0x0707, 79, 24, true}, {0x0807, 0, 0, false},
      {0x2020, 10, 10, false}, {0x0607, 80, 25, true}, {0x0607, 81, 0, false},
      {0x0607, 0, 26, false},
  };
  for (const Case& c : cases) {
    screen::SetCursorShape(c.shape);
    platform::SetHardwareCursor(c.column0, c.row0);
    EXPECT_EQ(screen::CursorVisible(), c.visible)
        << std::hex << c.shape << std::dec << " at " << c.column0 << "," << c.row0;
  }
}

int releaseCalls = 0;
void CountRelease() {
  ++releaseCalls;
}

TEST_F(CursorTest, ProgramEndReleasesTheFieldsAndShowsTheCursor) {
  releaseCalls = 0;
  screen::state.ReleaseAllGets = CountRelease;
  screen::CursorOff();
  EXPECT_THROW(platform::Halt(0), platform::ProgramHalted);
  EXPECT_EQ(releaseCalls, 1);
  EXPECT_EQ(screen::GetCursorShape(), 0x0607);
}

TEST_F(CursorTest, ProgramEndWithoutFieldsStillShowsTheCursor) {
  screen::CursorOff();
  EXPECT_THROW(platform::Halt(3), platform::ProgramHalted);
  EXPECT_EQ(screen::GetCursorShape(), 0x0607);
}

}  // namespace
}  // namespace screen_test
