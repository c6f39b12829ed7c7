// The main menu on the test console: the title page cell by cell, keys that
// only redraw it, the function keys and their procedures, the end on F7, and
// the start sequence before the menu.
#include "app/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/appstate.h"
#include "app/startup.h"
#include "dbf/dbf.h"
#include "dbf/dbf_fixture.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "platform/system.h"
#include "platform/video.h"
#include "runtime/errors.h"
#include "runtime/runtime.h"
#include "screen/screen.h"
#include "support/layers.h"

namespace {

using platform::ExtKey;
namespace scan = platform::scan;

constexpr uint8_t kNormal = 0x1E;  // yellow on blue, as the database start sets it
constexpr uint8_t kKeyName = 0x20;

int actionsRun[7];
template <int N>
void Action() {
  ++actionsRun[N];
  // A function leaves the screen as it likes.
  for (int i = 0; i < platform::kColumns * platform::kScreenRows; ++i) {
    platform::VideoMemory()[2 * i] = 'X';
    platform::VideoMemory()[2 * i + 1] = 0x4F;
  }
  screen::SetColors(7, 0, 7, 0);
}

uint8_t Char(int column, int row) {
  return platform::VideoMemory()[((row - 1) * 80 + column - 1) * 2];
}
uint8_t Attr(int column, int row) {
  return platform::VideoMemory()[((row - 1) * 80 + column - 1) * 2 + 1];
}
std::string Row(int row) {
  std::string text;
  for (int c = 1; c <= 80; ++c) text += static_cast<char>(Char(c, row));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedActions = app::state.menuActions;
    test_support::StartLayers(test_support::Layer::App);
    runtime::state.errors.HaltOnError = false;
    app::state.menuActions = {};
    app::state.UserName = cp437("Dr. Müller, Labor 3");
    app::state.TodayText = " 1. 1.27";
    screen::SetColors(14, 1, 0, 7);
    for (int& n : actionsRun) n = 0;
  }
  void TearDown() override {
    app::state.menuActions = savedActions;
    platform::FlushKeys();
    dbf::CloseDatabases();
    platform::ClearExitHandlers();
  }

  // Runs the menu on the keys: the exit status when it ended the program,
  // -1 when it went back to wait for a further key.
  int RunMenu(const std::string& keys) {
    platform::TypeKeys(keys);
    try {
      app::MainMenu();
    } catch (const platform::ProgramHalted& halted) {
      return halted.code;
    } catch (const platform::KeyScriptEmpty&) {
      return -1;
    }
  }

  void SetAllActions() {
    app::state.menuActions.FragmentSearch = Action<1>;
    app::state.menuActions.CasSearch = Action<2>;
    app::state.menuActions.FormulaSearch = Action<3>;
    app::state.menuActions.UpdateForm = Action<4>;
    app::state.menuActions.UsagePages = Action<5>;
    app::state.menuActions.DescriptionPages = Action<6>;
  }

  // The whole title page, cell by cell.
  void ExpectMenuScreen(const std::string& context, uint8_t normal = kNormal) {
    const std::vector<std::string> rows = {
        " 1. 1.27",
        "",
        std::string(29, ' ') + cp437("┌───────────────┐"),
        std::string(29, ' ') + cp437("│ V O R E L I S │  V 1.0"),
        std::string(29, ' ') + cp437("└───────────────┘"),
        std::string(19, ' ') + cp437("Datenbank für chemische Trivialnamen"),
        "",
        std::string(13, ' ') + cp437("Nutzer : Dr. Müller, Labor 3"),
        "",
        "",
        std::string(24, ' ') + "F1    Trivialnamen suchen",
        "",
        std::string(24, ' ') + "F2    CAS-Nummer suchen",
        "",
        std::string(24, ' ') + "F3    Summenformel suchen",
        "",
        std::string(24, ' ') + "F4    Update - Formular",
        "",
        std::string(24, ' ') + "F5    Nutzung/Update",
        "",
        std::string(24, ' ') + "F6    Programmbeschreibung",
        "",
        std::string(24, ' ') + "F7    E N D E",
        "",
        "",
    };
    for (int row = 1; row <= 25; ++row) {
      EXPECT_EQ(Row(row), rows[row - 1]) << context << ", row " << row;
      for (int column = 1; column <= 80; ++column) {
        bool keyName = row >= 11 && row <= 23 && row % 2 == 1 && column >= 24 && column <= 27;
        ASSERT_EQ(Attr(column, row), keyName ? kKeyName : normal)
            << context << ", column " << column << ", row " << row;
      }
    }
  }

  app::MenuActions savedActions;
};

TEST_F(MenuTest, TitlePageWithKeyNamesBlackOnGreen) {
  EXPECT_EQ(RunMenu(""), -1);
  ExpectMenuScreen("first pass");
}

TEST_F(MenuTest, OtherKeysOnlyRedrawTheMenu) {
  SetAllActions();
  struct KeyCase {
    const char* name;
    std::string keys;
  };
  const KeyCase cases[] = {
      {"letter", "a"},
      {"Enter", "\r"},
      {"Esc", "\x1b"},
      {"F7's scan code as a character", "A"},
      {"F1's scan code as a character", ";"},
      {"F8", ExtKey(scan::F8)},
      {"F9", ExtKey(scan::F9)},
      {"F10", ExtKey(scan::F10)},
      {"Shift-F1", ExtKey(0x54)},
      {"Up", ExtKey(scan::Up)},
      {"Down", ExtKey(scan::Down)},
      {"Left", ExtKey(scan::Left)},
      {"Right", ExtKey(scan::Right)},
      {"PgDn", ExtKey(scan::PgDn)},
      {"Ctrl-Home", ExtKey(scan::CtrlHome)},
      {"several", "xyz\r" + ExtKey(scan::F10) + ExtKey(scan::Home)},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(RunMenu(c.keys), -1) << c.name;
    ExpectMenuScreen(c.name);
  }
  for (int n = 1; n <= 6; ++n) EXPECT_EQ(actionsRun[n], 0) << "procedure " << n;
}

TEST_F(MenuTest, FunctionKeysRunTheirProcedureAndReturnToAFreshMenu) {
  SetAllActions();
  const uint8_t keys[] = {scan::F1, scan::F2, scan::F3, scan::F4, scan::F5, scan::F6};
  for (int n = 1; n <= 6; ++n) {
    EXPECT_EQ(RunMenu(ExtKey(keys[n - 1])), -1) << "F" << n;
    for (int m = 1; m <= 6; ++m) EXPECT_EQ(actionsRun[m], m <= n ? 1 : 0) << "F" << n;
    // The procedure filled the screen and set light grey on black: the menu
    // is drawn afresh over it, in the normal colour of the moment.
    ExpectMenuScreen("after F" + std::to_string(n), 0x07);
    screen::SetColors(14, 1, 0, 7);
  }
  EXPECT_EQ(app::MenuAction(scan::F7), nullptr);
  EXPECT_EQ(app::MenuAction(scan::F8), nullptr);
}

TEST_F(MenuTest, FunctionKeysWithoutAProcedureAreIgnored) {
  app::state.menuActions.CasSearch = Action<2>;
  EXPECT_EQ(RunMenu(ExtKey(scan::F1) + ExtKey(scan::F3) + ExtKey(scan::F2)), -1);
  EXPECT_EQ(actionsRun[2], 1);
  ExpectMenuScreen("after F2", 0x07);
  screen::SetColors(14, 1, 0, 7);
  EXPECT_EQ(RunMenu(ExtKey(scan::F4) + ExtKey(scan::F5) + ExtKey(scan::F6)), -1);
  ExpectMenuScreen("after F4-F6 without procedures");
}

TEST_F(MenuTest, F7ClosesTheDatabaseClearsTheScreenAndEndsWithStatusZero) {
  dbf_fixture::ScratchDir dir;
  ASSERT_FALSE(dir.path().empty());
  std::string file =
      dbf_fixture::WriteDbf(dir.File("CHST.DBF"), {{"CASNR", 'C', 11}}, {{{"     7732185"}}});
  dbf::Select(1);
  dbf::USE(file, nullptr, 0);
  ASSERT_EQ(runtime::state.errors.ErrorCode, 0);
  ASSERT_NE(dbf::state.WorkAreaTable[1].get(), nullptr);

  EXPECT_EQ(RunMenu("a" + ExtKey(scan::F7) + "never read"), 0);

  EXPECT_TRUE(!dbf::state.WorkAreaTable[1] || dbf::state.WorkAreaTable[1]->Status == 0);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(Row(row), "") << "row " << row;
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(Attr(column, row), 0x07) << "column " << column << ", row " << row;
    }
  }
  EXPECT_EQ(platform::state.video.cursorColumn, 0);
  EXPECT_EQ(platform::state.video.cursorRow, 0);
  EXPECT_EQ(platform::CursorShapeWord(), screen::state.video.NormalCursor);
  EXPECT_EQ(screen::state.NormalColor, 0x07);
  EXPECT_FALSE(platform::KeyQueueEmpty());  // the keys after F7 stay unread
}

bool screenBlankAtDatabaseInit;
void RecordDatabaseInit() {
  screenBlankAtDatabaseInit = true;
  for (int row = 1; row <= 25; ++row) {
    if (!Row(row).empty()) screenBlankAtDatabaseInit = false;
  }
  app::state.TodayText = "24.12.26";
}

TEST_F(MenuTest, StartSequenceBeforeTheMenu) {
  for (int i = 0; i < platform::kColumns * platform::kScreenRows; ++i) {
    platform::VideoMemory()[2 * i] = 'X';
  }
  screenBlankAtDatabaseInit = false;
  app::state.menuActions.DatabaseInit = RecordDatabaseInit;
  screen::CursorOn();
  app::StartApplication();
  EXPECT_TRUE(screenBlankAtDatabaseInit);
  EXPECT_EQ(app::state.TodayText, "24.12.26");
  EXPECT_EQ(platform::CursorShapeWord(), platform::kCursorHidden);
  EXPECT_EQ(screen::state.GetColor, 14 + 16 * 4);
  EXPECT_EQ(app::state.AlertFg, 4);
  EXPECT_EQ(app::state.AlertBg, 15);
  EXPECT_EQ(app::state.KeyFg, 0);
  EXPECT_EQ(app::state.KeyBg, 2);
}

}  // namespace
