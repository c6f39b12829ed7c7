// The language settings: logical letters, decimal and thousands character
// and the date layout, by language code.
#include "runtime/language.h"

#include "runtime/runtime.h"
#include "screen/text.h"

namespace screen {

namespace {

struct LanguageRow {
  const char* trueLetters;
  const char* falseLetters;
  const char* logicalLetters;
  const char* logicalChars;  // shown for false, true
  char decimalChar;
  char thousandsChar;
};

// By code; code 1 (ANSI dates) changes only the date layout.
constexpr LanguageRow kEnglish = {"TY", " FN", "FNTYfnty", "NY", '.', ','};
constexpr LanguageRow kLanguages[7] = {
    kEnglish,                                   // 0 USA and any other country
    kEnglish,                                   // 1 ANSI dates (not applied)
    kEnglish,                                   // 2 United Kingdom
    {"SV", " IN", "INSVinsv", "NS", ',', '.'},  // 3 Italy
    {"OV", " IN", "INOVinov", "NO", ',', '.'},  // 4 France
    {"JR", " FN", "FJNRfjnr", "NJ", ',', '.'},  // 5 Germany
    {"SV", " FN", "FNSVfnsv", "NS", ',', '.'},  // 6 Spain
};

}  // namespace

void SetLanguage(int code) {
  if (code < 0 || code > 6) code = 0;
  runtime::LanguageSettings& lang = runtime::state.lang;
  lang.Language = static_cast<uint8_t>(code);
  if (code != 1) {
    const LanguageRow& row = kLanguages[code];
    lang.TrueLetters = row.trueLetters;
    lang.FalseLetters = row.falseLetters;
    lang.LogicalLetters = row.logicalLetters;
    lang.LogicalChars = row.logicalChars;
    lang.DecimalChar = row.decimalChar;
    lang.ThousandsChar = row.thousandsChar;
  }
  SetDateFormat(code);
}

void SetDateFormat(int code) {
  runtime::state.lang.DateFormat = static_cast<uint8_t>(code >= 0 && code <= 6 ? code : 0);
}

void SetCenturyOff() {
  runtime::state.lang.Century = false;
}

}  // namespace screen
