// Picture templates and function letters: what PICTURE stores, which
// positions are literals, and which typed characters a position accepts.
#include <algorithm>
#include <string>

#include "forms/internal.h"
#include "platform/console.h"
#include "runtime/errors.h"
#include "runtime/language.h"
#include "runtime/runtime.h"
#include "screen/screen.h"

namespace forms {

namespace detail {

namespace {

bool IsDigit(char ch) {
  return ch >= '0' && ch <= '9';
}

bool IsLetter(char ch) {
  auto c = static_cast<uint8_t>(ch);
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 128 && c <= 154) ||
         (c >= 160 && c <= 167);
}

bool Contains(const std::string& set, char ch) {
  return set.find(ch) != std::string::npos;
}

// The keys a field's data type lets through, whatever its picture.
bool TypeAccepts(uint8_t type, char ch) {
  switch (type) {
    case kLogical:
      return Contains(runtime::state.lang.LogicalLetters, ch);
    case kByte:
    case kWord:
      return IsDigit(ch) || ch == ' ';
    case kInteger:
    case kShortInt:
    case kLongInt:
      return IsDigit(ch) || ch == ' ' || ch == '-';
    case kReal:
      return IsDigit(ch) || ch == ' ' || ch == '-' || ch == runtime::state.lang.DecimalChar;
    case kShowOnly:
      return false;
    default:
      return true;
  }
}

// The keys a template character lets through; upper-cases where it asks.
bool TemplateAccepts(char templateChar, char& ch) {
  switch (templateChar) {
    case '9':
      return IsDigit(ch) || ch == ' ';
    case '#':
      return IsDigit(ch) || ch == ' ' || ch == '-' || ch == runtime::state.lang.DecimalChar;
    case 'A':
      if (!IsLetter(ch)) return false;
      ch = screen::UpCaseChar(ch);
      return true;
    case 'a':
      return IsLetter(ch);
    case 'L':
      return Contains(runtime::state.lang.LogicalLetters, ch);
    case 'Y': {
      char upper = screen::UpCaseChar(ch);
      const std::string& chars = runtime::state.lang.LogicalChars;
      if (chars.substr(0, 2).find(upper) == std::string::npos) return false;
      ch = upper;
      return true;
    }
    case '!':
      ch = screen::UpCaseChar(ch);
      return true;
    case 'X':
    case 'x':
      return true;
    default:
      return false;  // a literal
  }
}

}  // namespace

bool IsTemplateChar(char ch) {
  return std::string_view("!#9ALXYax").find(ch) != std::string_view::npos;
}

void ApplyLiterals(const GetEntry& field, std::string& text) {
  if (!HasTemplate(field)) return;
  std::string_view picture = TextOf(field.Picture);
  std::size_t n = std::min(picture.size(), text.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (!IsTemplateChar(picture[i])) text[i] = picture[i];
  }
}

bool AcceptKey(const GetEntry& field, int position, char& ch) {
  if (!TypeAccepts(field.Type, ch)) return false;
  if (HasTemplate(field)) {
    std::string_view picture = TextOf(field.Picture);
    if (position >= 1 && position <= int(picture.size()) &&
        !TemplateAccepts(picture[position - 1], ch)) {
      return false;
    }
  }
  if (FunctionLetter(field) == '!') ch = screen::UpCaseChar(ch);
  return true;
}

int DecimalPosition(const GetEntry& field) {
  if (field.Type != kReal || field.Decimals == 0) return 0;
  int position = int(field.Width) - int(field.Decimals);
  return position >= 1 ? position : 0;
}

}  // namespace detail

using namespace detail;

bool IsLiteralPos(const GetEntry& field, int position) {
  if (!HasTemplate(field)) return false;
  std::string_view picture = TextOf(field.Picture);
  if (position < 1 || position > int(picture.size())) return false;
  return !IsTemplateChar(picture[position - 1]);
}

bool IsLiteralPos(int position) {
  return state.Editing && IsLiteralPos(*state.Editing, position);
}

void PICTURE(std::string_view text) {
  GetLevelTable& level = CurrentLevel();
  if (level.Count == 0) return;
  GetEntry& field = *level.Table[level.Count - 1];
  text = text.substr(0, std::min<std::size_t>(text.size(), 255));

  if (field.Type == kDate || field.Type == kTime || field.Type == kReal) {
    // Their templates are fixed; only the hours flag and "Z" can be asked for.
    if (field.Type == kTime && !text.empty() && screen::UpCaseChar(text[0]) == 'H') {
      field.Decimals = 1;
    }
    if (field.Type == kReal && text.size() >= 2 && screen::UpCaseChar(text[1]) == 'Z') {
      field.Function = 'Z';
    }
  } else {
    field.Picture.reset();
    std::string stored;
    bool store = false;
    if (text.empty() || text[0] != '@') {
      stored = std::string(text);
      store = true;
      field.LastColumn = static_cast<uint16_t>(field.FieldColumn + int(stored.size()) - 1);
    } else if (text.size() >= 2) {
      std::string function(text);
      char letter = screen::UpCaseChar(function[1]);
      if (letter == 'M') function = screen::TrimRight(function) + ";";
      field.Function = static_cast<uint8_t>(function[1]);
      if (std::string_view("EKMRZ").find(letter) == std::string_view::npos) {
        stored = std::string(field.Width, function[1]);
        store = true;
        field.LastColumn = static_cast<uint16_t>(field.FieldColumn + field.Width - 1);
      }
      if (letter == 'R') field.Required = true;
      if (function.size() > 2) {
        stored = function.substr(std::min<std::size_t>(3, function.size()));
        store = true;
        if (letter != 'M') {
          field.LastColumn = static_cast<uint16_t>(field.FieldColumn + int(stored.size()) - 1);
        }
      }
    }
    if (store) {
      stored.resize(std::min<std::size_t>(stored.size(), 255));
      field.Picture = NewText(stored, stored.size() + 1);
      if (!field.Picture) {
        // Without its picture the field keeps the width SayGet gave it.
        field.LastColumn = static_cast<uint16_t>(field.FieldColumn + field.Width - 1);
        platform::ConGotoXY(field.LabelColumn, field.Row);
        runtime::RaiseError(217, "[PICTURE]");
      }
    }
  }
  if (FunctionLetter(field) == 'Z') ShowGet(field.Number, false);
}

}  // namespace forms
