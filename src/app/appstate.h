// The application layer's state, in one place: the values that every screen
// of the program reads, the substance data, how the searches divide their
// work, and the procedures behind the menu keys and the print key, which a
// test may swap for its own.
#pragma once

#include <string>

#include "app/menu.h"
#include "app/printouts.h"
#include "app/record_scan.h"
#include "app/records.h"
#include "app/search_passes.h"

namespace app {

struct AppState {
  std::string UserName;   // CP437, up to 40 characters: the installation's user
  std::string TodayText;  // 8 characters, set once by the database start
  // CP437: the maintainer's name, street, postcode and town on the update form.
  std::string RecipientLines[3];
  int AlertFg = 4;   // error and warning lines, the printer question: red
  int AlertBg = 15;  // on white
  int KeyFg = 0;     // highlighted key names and prompt lines: black
  int KeyBg = 2;     // on green
  SubstanceData data;
  ScanSettings scanSettings;
  PassSettings passSettings;
  MenuActions menuActions = kProgramMenuActions;
  // Prints the substance sheet of CurrentSubstance and CurrentNames (F2 on a
  // result screen); while it is unset, F2 does nothing.
  void (*PrintCurrentSheet)() = PrintSheet;
};
extern AppState state;

inline constexpr std::size_t kUserNameMax = 40;

// The layer's start: the user name from the installation settings, an empty
// date text, the fixed colours, no substance data, the program's own
// procedures and divisions of work.
void StartState();

}  // namespace app
