// The platform layer's start, the console backend as the source of clock
// and keys, and the narrow console calls that upper layers use.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/system.h"
#include "platform/video.h"
#include "support/layers.h"

namespace {

using test_support::Layer;

void NoHandler() {}
bool FeedOneKey() {
  platform::TypeKeys("f");
  return true;
}

TEST(PlatformStart, EveryStartBeginsAfreshAndKeepsTheBlocksStillHeld) {
  test_support::StartLayers(Layer::Platform);
  const std::size_t usedBefore = platform::kDefaultMemoryLimit - platform::MaxAvail();
  platform::TypeKeys("abc");
  platform::AddExitHandler(NoHandler);
  platform::SetMemoryLimit(usedBefore + 1000);
  void* block = platform::GetMem(100);
  ASSERT_NE(block, nullptr);
  const platform::Date date = {2031, 2, 3};
  platform::SetTestDate(&date);
  platform::InjectWriteFault(0);
  platform::SetKeyFeeder(FeedOneKey);
  platform::AdvanceTestClockMs(5000);
  platform::ConWindow(10, 10, 20, 20);
  platform::ConSetTextAttr(0x1E);

  test_support::StartLayers(Layer::Platform);
  EXPECT_TRUE(platform::KeyQueueEmpty());
  EXPECT_TRUE(platform::state.exitHandlers.empty());
  EXPECT_EQ(platform::state.memoryLimit, platform::kDefaultMemoryLimit);
  EXPECT_EQ(platform::MaxAvail(), platform::kDefaultMemoryLimit - usedBefore - 100);
  // The real date again, and writes that reach the file.
  const platform::Date today = platform::Today();
  EXPECT_FALSE(today.year == date.year && today.month == date.month && today.day == date.day);
  platform::File file;
  bool occupied = false;
  const std::string name = ::testing::TempDir() + "platform_start_write";
  ASSERT_EQ(platform::CreateNewFile(name, file, occupied), 0);
  EXPECT_EQ(platform::WriteAt(file, 0, "x", 1), 0);
  EXPECT_EQ(platform::SyncFile(file), 0);
  platform::CloseFile(file);
  platform::EraseFile(name);
  EXPECT_EQ(platform::MonotonicMs(), 0);
  // No feeder: an empty script fails the read at once.
  EXPECT_THROW(platform::ReadKeyByte(), platform::KeyScriptEmpty);
  const platform::TextWindow& w = platform::state.textWindow;
  EXPECT_EQ(w.left, 0);
  EXPECT_EQ(w.top, 0);
  EXPECT_EQ(w.right, platform::kColumns - 1);
  EXPECT_EQ(w.bottom, platform::kScreenRows - 1);
  EXPECT_EQ(w.textAttr, 0x07);
  platform::FreeMem(block, 100);
}

TEST(PlatformStart, HaltRunsTheChainInReverseAndEndsInTheHarnessHook) {
  test_support::StartLayers(Layer::Platform);
  static std::string order;
  order.clear();
  platform::AddExitHandler([] { order += "1"; });
  platform::AddExitHandler([] { order += "2"; });
  try {
    platform::Halt(1003);
    FAIL() << "Halt returned";
  } catch (const platform::ProgramHalted& halted) {
    EXPECT_EQ(halted.code, 1003);
  }
  EXPECT_EQ(order, "21");
  EXPECT_TRUE(platform::state.exitHandlers.empty());
}

TEST(ConsoleDeathTest, UsingTheConsoleBeforeItIsStartedIsAnInternalError) {
  struct Use {
    const char* what;
    void (*use)();
  };
  const Use uses[] = {
      {"clock", [] { platform::MonotonicMs(); }},
      {"keyboard", [] { platform::KeyPressed(); }},
      {"delay", [] { platform::DelayMs(10); }},
      {"screen", [] { platform::PresentScreen(); }},
  };
  for (const Use& u : uses) {
    SCOPED_TRACE(u.what);
    EXPECT_DEATH(
        {
          platform::state.console = nullptr;
          u.use();
        },
        "internal error: the console is used before it has been started");
  }
}

// A backend that counts its clock reads and presentations; its clock moves a
// millisecond at every read.
struct Counts {
  int64_t clockReads = 0;
  int presents = 0;
};
Counts counts;
void Nothing() {}
bool NoKey() {
  return false;
}
int64_t CountedNow() {
  return ++counts.clockReads;
}
void NoDelay(int) {}
void CountedPresent() {
  ++counts.presents;
}
const platform::ConsoleBackend kCountingConsole = {
    "counting", Nothing, Nothing, CountedPresent, NoKey, Nothing, CountedNow, NoDelay, Nothing};

TEST(ScreenWrites, TheWritersReadTheClockOnlyEveryFewThousandWritesAndStillPresent) {
  platform::Start(kCountingConsole);
  counts = Counts{};
  constexpr int kWrites = 100000;
  for (int i = 0; i < kWrites; ++i) platform::NoteScreenWrite();
  EXPECT_GT(counts.clockReads, 0);
  EXPECT_LE(counts.clockReads * 1000, kWrites) << counts.clockReads << " clock reads";
  // A long pass still shows: the clock has moved on, so the screen is presented.
  EXPECT_GT(counts.presents, 0);
  test_support::StartLayers(Layer::Platform);
}

TEST(ConsoleCalls, PutCellCharacterKeepsTheAttributeAndLeavesCellsOutsideAlone) {
  test_support::StartLayers(Layer::Platform);
  uint8_t* cells = platform::VideoMemory();
  for (int i = 0; i < platform::kVideoBytes; i += 2) {
    cells[i] = '.';
    cells[i + 1] = 0x17;
  }
  platform::PutCellCharacter(79, 24, 0x10);
  platform::PutCellCharacter(0, 0, 'x');
  for (auto [column, row] : {std::pair{-1, 0}, {80, 0}, {0, -1}, {0, 25}}) {
    platform::PutCellCharacter(column, row, '#');
  }
  int changed = 0;
  for (int i = 0; i < platform::kVideoBytes; i += 2) {
    EXPECT_EQ(cells[i + 1], 0x17) << i / 2;
    if (cells[i] != '.') ++changed;
  }
  EXPECT_EQ(changed, 2);
  EXPECT_EQ(cells[0], 'x');
  EXPECT_EQ(cells[platform::kVideoBytes - 2], 0x10);
}

TEST(ConsoleCalls, SavedCursorAndWindowComeBackSeparately) {
  test_support::StartLayers(Layer::Platform);
  platform::ConWindow(5, 5, 30, 10);
  platform::ConGotoXY(3, 2);
  const platform::ConsoleCursor saved = platform::SaveConsoleCursor();
  EXPECT_EQ(saved.column0, 6);
  EXPECT_EQ(saved.row0, 5);

  platform::ConWindow(1, 1, 80, 25);
  platform::ConGotoXY(40, 20);
  platform::RestoreConsoleCursor(saved);
  const platform::TextWindow& w = platform::state.textWindow;
  EXPECT_EQ(w.cursorColumn, 2);
  EXPECT_EQ(w.cursorRow, 1);
  EXPECT_EQ(platform::state.video.cursorColumn, 6);
  EXPECT_EQ(platform::state.video.cursorRow, 5);
  EXPECT_EQ(w.right, 79);  // the window's edges are not part of the cursor

  platform::ConGotoXY(1, 1);
  platform::RestoreTextWindow(saved);
  EXPECT_EQ(w.left, 4);
  EXPECT_EQ(w.top, 4);
  EXPECT_EQ(w.right, 29);
  EXPECT_EQ(w.bottom, 9);
  EXPECT_EQ(w.cursorColumn, 0);  // no cursor moves
  EXPECT_EQ(w.cursorRow, 0);
  EXPECT_EQ(platform::state.video.cursorColumn, 0);
}

}  // namespace
