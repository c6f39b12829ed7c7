// The language-dependent settings. They sit in the runtime layer because the
// runtime derives them from the country code at start, the data-file layer
// formats dates by them and the screen layer's SetLanguage fills them.
#pragma once

#include <cstdint>
#include <string>

namespace runtime {

struct LanguageSettings {
  uint8_t Language = 0;
  uint8_t DateFormat = 0;
  bool Century = false;
  char DecimalChar = '.';
  char ThousandsChar = ',';
  std::string TrueLetters = "TY";
  std::string FalseLetters = " FN";
  std::string LogicalLetters = "FNTYfnty";
  std::string LogicalChars = "NY";  // shown for false, true
};

}  // namespace runtime
