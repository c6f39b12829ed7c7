// The tests a field must pass before the editor lets the cursor leave it:
// required input, valid dates and times, and ranges with their message.
#include <algorithm>
#include <string>

#include "forms/internal.h"
#include "platform/cp437.h"
#include "runtime/keys.h"
#include "runtime/language.h"
#include "runtime/runtime.h"
#include "screen/screen.h"

namespace forms {

namespace detail {

namespace {

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool AllBlank(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' '; });
}

// `count` characters from 1-based position, padded with blanks past the end.
std::string Part(std::string_view text, int position, int count) {
  std::string part;
  for (int i = 0; i < count; ++i) {
    std::size_t at = std::size_t(position - 1 + i);
    part += at < text.size() ? text[at] : ' ';
  }
  return part;
}

bool LeapYear(int year) {
  return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0);
}

// A blank at a position the user fills in (literals do not count).
bool HasBlankInput(const GetEntry& field, std::string_view text) {
  for (int i = 1; i <= int(text.size()); ++i) {
    if (text[i - 1] == ' ' && !IsLiteralPos(field, i)) return true;
  }
  return false;
}

bool HasInput(const GetEntry& field, std::string_view text) {
  for (int i = 1; i <= int(text.size()); ++i) {
    if (text[i - 1] != ' ' && !IsLiteralPos(field, i)) return true;
  }
  return false;
}

// The range message on the status row until a key is pressed; the row is
// given back as it was.
void ShowRangeMessage(const GetEntry& field) {
  int row = screen::state.StatusRow + (screen::state.RowColMode ? 1 : 0);
  row = std::clamp(row, 1, std::min(25, screen::ScreenRows()));
  uint8_t saved[2 * 80];
  int first = screen::CellIndex(1, row);
  screen::SaveScreenCells(first, saved, 80);
  screen::WriteCells(std::string(80, ' '), row, 1, screen::state.NormalColor);
  std::string message = "Reichweite = " + field.RangeLow + " bis " + field.RangeHigh +
                        std::string(cp437("   Taste drücken..."));
  screen::WriteCells(message, row, 19, screen::state.NormalColor);
  PlaceCursor(19 + int(message.size()), row);
  screen::RefreshShadow();
  screen::WaitKey();
  runtime::state.keys.HelpContext = kFormContext;
  screen::RestoreScreenCells(saved, first, 80);
  screen::RefreshShadow();
}

}  // namespace

bool FieldTestsPass(const GetEntry& field, std::string& text) {
  bool hours = field.Decimals == 1;
  if (field.Required) {
    switch (field.Type) {
      case kLogical:
      case kChar:
        if (text.empty() || text[0] == ' ') {
          screen::Bell();
          return false;
        }
        break;
      case kDate:
        if (!DateValid(text)) return false;  // DateValid sounded the bell
        if (HasBlankInput(field, text)) {
          screen::Bell();
          return false;
        }
        break;
      case kTime:
        // Tested before TimeValid turns the blanks into zeros.
        if (HasBlankInput(field, text) || !TimeValid(text, hours)) {
          screen::Bell();
          return false;
        }
        break;
      default:
        if (!HasInput(field, text)) {
          screen::Bell();
          return false;
        }
        break;
    }
  } else if (field.Type == kDate) {
    if (!DateValid(text)) return false;
  } else if (field.Type == kTime) {
    if (!TimeValid(text, hours)) {
      screen::Bell();
      return false;
    }
  }
  if (field.RangeOn) {
    double value = screen::StrToReal(text);
    if (value < screen::StrToReal(field.RangeLow) || value > screen::StrToReal(field.RangeHigh)) {
      screen::Bell();
      ShowRangeMessage(field);
      return false;
    }
  }
  return true;
}

}  // namespace detail

using namespace detail;

bool DateValid(std::string_view date) {
  date = date.substr(0, std::min<std::size_t>(date.size(), 10));
  bool century = runtime::state.lang.Century;
  int yearLength = century ? 4 : 2;
  int monthAt = 4, dayAt = 1, yearAt = 7;
  switch (runtime::state.lang.DateFormat) {
    case 0:
      monthAt = 1, dayAt = 4, yearAt = 7;
      break;
    case 1:
      yearAt = 1, monthAt = century ? 6 : 4, dayAt = century ? 9 : 7;
      break;
    default:
      break;
  }
  std::string month = Part(date, monthAt, 2);
  std::string day = Part(date, dayAt, 2);
  std::string year = Part(date, yearAt, yearLength);
  if (AllBlank(month + day + year)) return true;  // the empty date

  // Every part must be all digits: "1 " is no more a day than " 1".
  bool valid = AllDigits(month) && AllDigits(day) && AllDigits(year) && month >= "01" &&
               month <= "12" && day >= "01" && day <= "31";
  if (valid && month == "02") {
    valid = day <= (LeapYear(std::stoi(year)) ? "29" : "28");
  }
  if (valid && (month == "04" || month == "06" || month == "09" || month == "11")) {
    valid = day <= "30";
  }
  if (!valid) screen::Bell();
  return valid;
}

bool TimeValid(std::string& time, bool hours) {
  std::replace(time.begin(), time.end(), ' ', '0');
  if (time.size() == 5) {
    return time.substr(3, 2) <= "59" && (hours || time.substr(0, 2) <= "59");
  }
  if (time.size() == 8) return time.substr(3, 2) <= "59" && time.substr(6, 2) <= "59";
  return true;
}

}  // namespace forms
