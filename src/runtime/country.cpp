// Country settings from the system, and file-name completion.
#include <cctype>
#include <cstdlib>
#include <string>

#include "platform/files.h"
#include "platform/system.h"
#include "runtime/errors.h"
#include "runtime/hooks.h"
#include "runtime/keys.h"
#include "runtime/language.h"
#include "runtime/runtime.h"

namespace runtime {

namespace {
// COUNTRY=049,437 names the country in its first three characters.
int CountryFromVariable(const char* value) {
  std::string text = std::string("COUNTRY=") + value;
  std::string packed;
  for (char c : text) {
    if (c != ' ') packed += c;
  }
  std::string digits = packed.substr(8, 3);
  std::size_t start = digits.find_first_not_of(" 0");
  digits = start == std::string::npos ? "" : digits.substr(start);
  while (!digits.empty() && digits.back() == ' ') digits.pop_back();
  if (digits.empty()) return 0;
  for (char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
  }
  return std::atoi(digits.c_str());
}
}  // namespace

void SetCountryFromDos() {
  int country = platform::LocaleCountryCode();
  const char* variable = std::getenv("COUNTRY");
  if (variable && *variable) country = CountryFromVariable(variable);
  uint8_t code = 0;
  switch (country) {
    case 33:
      code = 4;
      break;
    case 34:
      code = 6;
      break;
    case 39:
      code = 3;
      break;
    case 44:
      code = 2;
      break;
    case 49:
      code = 5;
      break;
    default:
      code = 0;
  }
  state.lang.Language = code;
  state.lang.DateFormat = code;
  bool comma = code >= 3 && code <= 6;
  state.lang.DecimalChar = comma ? ',' : '.';
  state.lang.ThousandsChar = comma ? '.' : ',';
}

std::string DefaultExt(const std::string& name, const std::string& extension) {
  std::string dir, base, ext;
  platform::SplitPath(name, dir, base, ext);
  // Whole, however long: a path may be as long as the system allows.
  return ext.empty() ? dir + base + "." + extension : name;
}

void Start() {
  state = RuntimeState{};
  SetCountryFromDos();
}

}  // namespace runtime
