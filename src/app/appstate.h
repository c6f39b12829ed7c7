// The application-wide values that every screen of the program reads.
#pragma once

#include <string>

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
};
extern AppState state;

inline constexpr std::size_t kUserNameMax = 40;

// The values at program start: the user name from the installation settings,
// an empty date text and the fixed colours.
void StartState();

}  // namespace app
