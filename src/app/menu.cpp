#include "app/menu.h"

#include <string>

#include "app/appstate.h"
#include "dbf/dbf.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/system.h"
#include "screen/screen.h"

namespace app {

namespace {

const std::string kEntries[] = {
    cp437("F1    Trivialnamen suchen"),
    cp437("F2    CAS-Nummer suchen"),
    cp437("F3    Summenformel suchen"),
    cp437("F4    Update - Formular"),
    cp437("F5    Nutzung/Update"),
    cp437("F6    Programmbeschreibung"),
    cp437("F7    E N D E"),
};
constexpr int kFirstEntryRow = 11;
constexpr int kEntryColumn = 25;

}  // namespace

void (*MenuAction(uint8_t scanCode))() {
  switch (scanCode) {
    case platform::scan::F1:
      return state.menuActions.FragmentSearch;
    case platform::scan::F2:
      return state.menuActions.CasSearch;
    case platform::scan::F3:
      return state.menuActions.FormulaSearch;
    case platform::scan::F4:
      return state.menuActions.UpdateForm;
    case platform::scan::F5:
      return state.menuActions.UsagePages;
    case platform::scan::F6:
      return state.menuActions.DescriptionPages;
  }
  return nullptr;
}

void DrawMainMenu() {
  platform::ConClrScr();
  screen::SayAt(1, 1, state.TodayText);
  screen::SayAt(30, 3, cp437("┌───────────────┐"));
  screen::SayAt(30, 4, cp437("│ V O R E L I S │  V 1.0"));
  screen::SayAt(30, 5, cp437("└───────────────┘"));
  screen::SayAt(20, 6, cp437("Datenbank für chemische Trivialnamen"));
  screen::SayAt(14, 8, cp437("Nutzer : ") + state.UserName);
  int row = kFirstEntryRow;
  for (const std::string& entry : kEntries) {
    screen::SayAt(kEntryColumn, row, entry);
    row += 2;
  }
  // The blank before the key name, the name and the blank after it.
  for (int r = kFirstEntryRow; r < row; r += 2) {
    screen::PaintAttr(kEntryColumn - 1, r, 4, state.KeyFg, state.KeyBg);
  }
}

void MainMenu() {
  for (;;) {
    DrawMainMenu();
    if (platform::ReadKeyByte() != 0) continue;
    uint8_t scanCode = platform::ReadKeyByte();
    if (scanCode == platform::scan::F7) EndProgram();
    if (void (*action)() = MenuAction(scanCode)) action();
  }
}

void EndProgram() {
  dbf::CloseDatabases();
  screen::CursorOn();
  screen::SetColors(7, 0, 7, 0);
  screen::Box(1, 1, 80, 25, screen::kStyleExplode, "");
  platform::ConGotoXY(1, 1);
  platform::Halt(0);
}

}  // namespace app
