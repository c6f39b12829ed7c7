// Waiting for a key, the warning tone and the file query.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "fixture.h"
#include "runtime/runtime.h"

namespace screen_test {
namespace {

using KeysTest = ScreenTest;

uint8_t contextWhileWaiting = 0xFF;
void NoteContext() {
  contextWhileWaiting = runtime::state.keys.HelpContext;
}

TEST_F(KeysTest, WaitKeyTakesOneKeyAndDiscardsTheTypedAhead) {
  struct Case {
    std::string keys;
  } cases[] = {
      {"x"},
      {platform::ExtKey(screen::scan::F1)},
      {"ab" + platform::ExtKey(screen::scan::Down) + "c"},
      {std::string(1, char(screen::key::Esc))},
  };
  for (const Case& c : cases) {
    platform::TypeKeys(c.keys);
    screen::WaitKey();
    EXPECT_TRUE(platform::KeyQueueEmpty());
    EXPECT_EQ(runtime::state.keys.HelpContext, 0);
  }
}

TEST_F(KeysTest, WaitKeyWritesThePromptAtTheCursorAndWaitsInItsContext) {
  screen::state.NormalColor = 0x1E;
  screen::SayAt(1, 23, " ");
  contextWhileWaiting = 0xFF;
  runtime::state.keys.IdleProc = NoteContext;
  platform::TypeKeys("k");
  screen::WaitKey(cp437("Bitte Taste drücken"));
  EXPECT_EQ(TextAt(2, 23, 19), cp437("Bitte Taste drücken").view());
  // After the key, the reader looks once more and finds nothing: idle then.
  EXPECT_EQ(contextWhileWaiting, screen::kWaitKeyContext);
  EXPECT_EQ(runtime::state.keys.HelpContext, 0);
}

TEST_F(KeysTest, WaitKeyWithoutAKeyDoesNotReturn) {
  EXPECT_THROW(screen::WaitKey(), platform::KeyScriptEmpty);
}

void SwitchRowColModeOn() {
  screen::state.RowColMode = true;
}

TEST_F(KeysTest, IdleProcedureCannotChangeTheCoordinateMode) {
  runtime::state.keys.IdleProc = SwitchRowColModeOn;
  EXPECT_FALSE(runtime::KeyWaiting());
  EXPECT_FALSE(screen::state.RowColMode);
}

TEST_F(KeysTest, KeyCodes) {
  EXPECT_EQ(screen::key::Ctrl('Q'), 17);
  EXPECT_EQ(screen::key::Ctrl('a'), 1);
  EXPECT_EQ(screen::key::Ctrl('Z'), 26);
  EXPECT_EQ(screen::key::ShiftF1 + 9, 0x5D);
  EXPECT_EQ(screen::key::AltF1 + 9, 0x71);
}

TEST_F(KeysTest, BellPlaysCountTonesWithPausesBetween) {
  struct Case {
    uint16_t count, duration;
    int64_t ms;
  } cases[] = {{0, 100, 0}, {1, 100, 100}, {2, 50, 150}, {3, 20, 100}};
  for (const Case& c : cases) {
    screen::SetBell(880, c.count, c.duration);
    EXPECT_EQ(screen::state.BellFrequency, 880);
    int64_t before = platform::MonotonicMs();
    screen::Bell();
    EXPECT_EQ(platform::MonotonicMs() - before, c.ms) << c.count << " x " << c.duration;
  }
}

TEST_F(KeysTest, FileExistsFindsFilesButNotDirectories) {
  char pattern[] = "/tmp/screen-files-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::filesystem::path dir = pattern;
  std::ofstream(dir / "CHST.DBF") << "x";
  std::filesystem::create_directory(dir / "SUB");
  // Found, so that the program refuses it on opening rather than build over it.
  ASSERT_EQ(mkfifo((dir / "CHST.IND").c_str(), 0600), 0);
  struct Case {
    std::string name;
    bool exists;
  } cases[] = {
      {"CHST.DBF", true}, {"chst.dbf", true}, {"CHTR.DBF", false},
      {"SUB", false},     {"CHST.IND", true}, {"", false},
  };
  for (const Case& c : cases) {
    std::string name = c.name.empty() ? std::string() : (dir / c.name).string();
    EXPECT_EQ(screen::FileExists(name), c.exists) << c.name;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace screen_test
