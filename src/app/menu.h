// The main menu: the title page with the seven function keys, the hub from
// which every function of the program starts and to which it returns.
#pragma once

#include <cstdint>

namespace app {

// The procedures behind the start sequence and the menu keys (in the
// application's state). The parts of the program that provide them fill the
// program's table (menu_actions.cpp); an empty entry is skipped at start, and
// its key is ignored like any other key.
struct MenuActions {
  void (*DatabaseInit)() = nullptr;      // start sequence, before the menu
  void (*FragmentSearch)() = nullptr;    // F1
  void (*CasSearch)() = nullptr;         // F2
  void (*FormulaSearch)() = nullptr;     // F3
  void (*UpdateForm)() = nullptr;        // F4
  void (*UsagePages)() = nullptr;        // F5
  void (*DescriptionPages)() = nullptr;  // F6
};
extern const MenuActions kProgramMenuActions;

// The procedure a menu key starts, or nullptr (F7 is the end, not an action).
void (*MenuAction(uint8_t scanCode))();

// Draws the menu afresh: cleared screen, texts, key names black on green.
void DrawMainMenu();
// The menu loop; ends the program on F7.
[[noreturn]] void MainMenu();
// F7: closes the database, clears the screen from the centre outwards and
// ends the program with exit status 0.
[[noreturn]] void EndProgram();

}  // namespace app
