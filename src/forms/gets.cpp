// The field table: levels of GET fields, SayGet and the display of a field,
// the release of fields, and the layer's start.
#include <algorithm>
#include <cstring>

#include "forms/internal.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/memory.h"
#include "platform/video.h"
#include "runtime/errors.h"
#include "runtime/language.h"
#include "runtime/runtime.h"
#include "screen/screen.h"

namespace forms {

FormsState state;

namespace detail {

namespace {
constexpr std::size_t kMaxRangeText = 14;

// A level's table of kMaxGetsPerLevel empty places.
platform::Block<platform::Block<GetEntry>[]> NewTable() {
  return TakeArray<platform::Block<GetEntry>>(kMaxGetsPerLevel);
}
// The table is asked for, and counted, as that many pointers.
static_assert(sizeof(platform::Block<GetEntry>) == sizeof(GetEntry*));
}  // namespace

platform::Block<uint8_t[]> NewText(std::string_view text, std::size_t size) {
  text = text.substr(0, std::min<std::size_t>(text.size(), 255));
  size = std::max(size, text.size() + 1);
  platform::Block<uint8_t[]> block = TakeArray<uint8_t>(size);
  if (!block) return block;
  block[0] = static_cast<uint8_t>(text.size());
  std::memcpy(block.get() + 1, text.data(), text.size());
  return block;
}

std::string_view TextOf(const platform::Block<uint8_t[]>& block) {
  if (!block) return {};
  return {reinterpret_cast<const char*>(block.get() + 1), block[0]};
}

GetLevelTable& CurrentLevel() {
  return state.Levels[state.GetLevel - 1];
}

int FieldLength(const GetEntry& field) {
  return std::max(0, int(field.LastColumn) - int(field.FieldColumn) + 1);
}

bool IsNumericType(uint8_t type) {
  switch (type) {
    case kByte:
    case kReal:
    case kWord:
    case kInteger:
    case kShortInt:
    case kLongInt:
      return true;
    default:
      return false;
  }
}

char FunctionLetter(const GetEntry& field) {
  if (field.Function == kNoFunction) return 0;
  return screen::UpCaseChar(static_cast<char>(field.Function));
}

bool HasTemplate(const GetEntry& field) {
  return field.Picture && FunctionLetter(field) != 'M';
}

namespace {

// The value of a numeric variable, as the real it can always be held in.
double NumericValue(const GetEntry& field) {
  const void* v = field.Variable;
  switch (field.Type) {
    case kByte:
      return *static_cast<const uint8_t*>(v);
    case kShortInt:
      return *static_cast<const int8_t*>(v);
    case kWord:
      return *static_cast<const uint16_t*>(v);
    case kInteger:
      return *static_cast<const int16_t*>(v);
    case kLongInt:
      return *static_cast<const int32_t*>(v);
    case kReal:
      return LoadReal6(v);
    default:
      return 0;
  }
}

std::string PadTo(std::string text, int length) {
  text.resize(std::max(0, length), ' ');
  return text;
}

}  // namespace

std::string FieldText(const GetEntry& field, int length, bool editing) {
  std::string text;
  if (IsNumericType(field.Type)) {
    double value = NumericValue(field);
    if (field.Type == kReal) {
      text = screen::RealToStr(value, length, field.Decimals);
    } else {
      text = screen::IntToStr(static_cast<int32_t>(value), length);
    }
    if (int(text.size()) > length) text = std::string(std::max(0, length), '*');
    if (value == 0 && FunctionLetter(field) == 'Z') text = std::string(length, ' ');
  } else {
    switch (field.Type) {
      case kLogical: {
        const std::string& chars = runtime::state.lang.LogicalChars;
        bool on = *static_cast<const bool*>(field.Variable);
        if (chars.size() > size_t(on)) text = chars.substr(on ? 1 : 0, 1);
        break;
      }
      case kChar:
        text = std::string(1, *static_cast<const char*>(field.Variable));
        break;
      case kDate:
      case kTime:
      case kString:
      case kShowOnly:
        text = *static_cast<const std::string*>(field.Variable);
        break;
      default:
        break;
    }
    text = PadTo(std::move(text), length);
  }
  bool literalsShown = editing || field.Type == kDate || field.Type == kTime ||
                       field.Type == kString || field.Type == kShowOnly;
  if (literalsShown) ApplyLiterals(field, text);
  return text;
}

void DrawFieldText(const GetEntry& field, std::string_view text, uint8_t attr) {
  screen::WriteCells(text, field.Row, field.FieldColumn, attr);
}

void PlaceCursor(int column, int row) {
  row += (column - 1) / platform::kColumns;
  column = (column - 1) % platform::kColumns + 1;
  platform::ConGotoXY(column, row);
}

namespace {

void SetRange(GetEntry& field, std::string_view low, std::string_view high) {
  field.RangeOn = true;
  field.RangeLow = std::string(low.substr(0, kMaxRangeText));
  field.RangeHigh = std::string(high.substr(0, kMaxRangeText));
}

std::string DateTemplate() {
  bool century = runtime::state.lang.Century;
  switch (runtime::state.lang.DateFormat) {
    case 1:
      return century ? "9999.99.99" : "99.99.99";
    case 3:
      return century ? "99-99-9999" : "99-99-99";
    case 4:
    case 5:
    case 6:
      return century ? "99.99.9999" : "99.99.99";
    default:
      return century ? "99/99/9999" : "99/99/99";
  }
}

std::string RealTemplate(int width, int decimals) {
  std::string t(width, '#');
  int point = width - decimals;  // 1-based position of the decimal character
  if (decimals > 0 && point >= 1) t[point - 1] = runtime::state.lang.DecimalChar;
  return t;
}

int StringLength(const void* variable) {
  return std::min<int>(static_cast<const std::string*>(variable)->size(), 255);
}

// Width, range and template of a new field by its type. Returns the template
// of date, time and real fields (empty for the others).
std::string ApplyTypeRules(GetEntry& field, int width) {
  switch (field.Type) {
    case kLogical:
    case kChar:
      field.Width = 1;
      break;
    case kByte:
      field.Width = width ? width : 3;
      if (field.Width == 2) SetRange(field, "0", "99");
      if (field.Width >= 3) SetRange(field, "0", "255");
      break;
    case kDate:
      field.Width = runtime::state.lang.Century ? 10 : 8;
      return DateTemplate();
    case kTime:
      field.Decimals = 0;
      field.Width = width == 5 ? 5 : 8;
      return field.Width == 5 ? "99:99" : "99:99:99";
    case kReal:
      field.Width = width;
      return RealTemplate(width, field.Decimals);
    case kString:
    case kShowOnly:
      field.Width = width ? width : StringLength(field.Variable);
      break;
    case kWord:
      field.Width = width ? width : 5;
      if (field.Width >= 2 && field.Width <= 4) SetRange(field, "0", std::string(field.Width, '9'));
      if (field.Width >= 5) SetRange(field, "0", "65535");
      break;
    case kInteger:
      field.Width = width ? width : 6;
      if (field.Width == 5) SetRange(field, "-9999", "32767");
      if (field.Width >= 6) SetRange(field, "-32768", "32767");
      break;
    case kShortInt:
      field.Width = width ? width : 3;
      if (field.Width == 3) SetRange(field, "-99", "127");
      if (field.Width >= 4) SetRange(field, "-128", "127");
      break;
    case kLongInt:
      field.Width = width ? width : 11;
      if (field.Width == 10) SetRange(field, "-999999999", "2147483647");
      if (field.Width >= 11) SetRange(field, "-2147483648", "2147483647");
      break;
    default:
      break;
  }
  return {};
}

bool HasAutomaticTemplate(uint8_t type) {
  return type == kDate || type == kTime || type == kReal;
}

}  // namespace

}  // namespace detail

using namespace detail;

std::string_view LabelText(const GetEntry& field) {
  return TextOf(field.Label);
}

std::string_view PictureText(const GetEntry& field) {
  return TextOf(field.Picture);
}

GetEntry* FieldAt(int number) {
  GetLevelTable& level = CurrentLevel();
  if (number < 1 || number > level.Count || !level.Table) return nullptr;
  return level.Table[number - 1].get();
}

int FieldCount() {
  return CurrentLevel().Count;
}

void Start() {
  ReleaseAllGets();
  state = FormsState{};
  screen::state.ReleaseAllGets = &ReleaseAllGets;
  state.Levels[0].Table = NewTable();
  if (!state.Levels[0].Table) {
    runtime::RaiseError(217, cp437("für GET Tabelle [SAYGET4]"));
    platform::Halt(0);
  }
}

void ReleaseAllGets() {
  while (state.GetLevel > 1) CloseGetLevel();
  ReleaseGets();
  state.Editing = nullptr;
}

void SayGet(int column, int row, std::string_view label, void* variable, uint8_t type,
            uint8_t width, uint8_t decimals) {
  GetLevelTable& level = CurrentLevel();
  if (level.Count >= kMaxGetsPerLevel) {
    screen::SayAt(column, row, "Zu viele GETs");
    return;
  }
  if (type == kMemo) {
    runtime::RaiseError(220, "Memo Unit nicht ins Program eingebunden. [SayGet]");
    return;
  }
  screen::ApplyRowColMode(column, row);
  label = label.substr(0, std::min<std::size_t>(label.size(), 255));

  // Everything the field needs is taken before it is filled in, so that a
  // shortage leaves no half-defined field behind.
  platform::Block<GetEntry> field;
  if (platform::MaxAvail() > sizeof(GetEntry)) field = platform::New<GetEntry>();
  platform::Block<uint8_t[]> labelCopy;
  if (field) labelCopy = NewText(label, label.size() + 1);
  platform::Block<uint8_t[]> picture;
  if (labelCopy && HasAutomaticTemplate(type)) {
    std::size_t pictureSize = width + 1u;
    if (type != kReal) pictureSize = std::max<std::size_t>(pictureSize, 11);
    picture = TakeArray<uint8_t>(pictureSize);
  }
  if (!field || !labelCopy || (HasAutomaticTemplate(type) && !picture)) {
    platform::ConGotoXY(column, row);
    // Given back before the error, which may end the program.
    labelCopy.reset();
    field.reset();
    runtime::RaiseError(217, "[SayGet]");
    return;
  }

  field->Row = static_cast<uint8_t>(row);
  field->LabelColumn = static_cast<uint8_t>(column);
  field->Label = std::move(labelCopy);
  field->Type = type;
  field->Variable = variable;
  field->NormalAttr = screen::state.NormalColor;
  field->EnhancedAttr = screen::state.EnhancedColor;
  field->FieldColumn = static_cast<uint16_t>(column + label.size());
  field->Decimals = decimals;
  field->Width = 1;
  field->Number = static_cast<uint8_t>(level.Count + 1);
  std::string autoTemplate = ApplyTypeRules(*field, width);
  if (picture) {
    autoTemplate.resize(std::min(autoTemplate.size(), picture.size() - 1));
    picture[0] = static_cast<uint8_t>(autoTemplate.size());
    std::memcpy(picture.get() + 1, autoTemplate.data(), autoTemplate.size());
    field->Picture = std::move(picture);
  }
  field->LastColumn = static_cast<uint16_t>(field->FieldColumn + field->Width - 1);
  const GetEntry& placed = *field;
  level.Table[level.Count++] = std::move(field);

  ShowGet(placed.Number, false);
  if (placed.LastColumn < platform::kColumns) platform::ConGotoXY(placed.LastColumn + 2, row);
}

void SetBeforeEdit(BeforeEditProc procedure) {
  GetLevelTable& level = CurrentLevel();
  if (level.Count == 0) return;
  level.Table[level.Count - 1]->BeforeEdit = procedure;
}

void ShowGet(int number, bool active) {
  GetEntry* field = FieldAt(number);
  if (!field) return;
  std::string text = FieldText(*field, field->Width, false);
  if (active) {
    DrawFieldText(*field, text, field->EnhancedAttr);
  } else {
    screen::WriteCells(LabelText(*field), field->Row, field->LabelColumn, field->NormalAttr);
    DrawFieldText(*field, text, field->NormalAttr);
  }
  screen::RefreshShadow();
}

void ReleaseGets() {
  GetLevelTable& level = CurrentLevel();
  if (!level.Table) return;
  while (level.Count > 0) level.Table[--level.Count].reset();
}

void OpenGetLevel() {
  if (state.GetLevel >= kMaxGetLevels) {
    runtime::RaiseError(220, "GETS-Verschachtelversuch mehr als " +
                                 std::to_string(int(state.GetLevel)) + " Stufen [ReadGets]");
    return;
  }
  platform::Block<platform::Block<GetEntry>[]> table = NewTable();
  if (!table) {
    runtime::RaiseError(217, "Vorbereitung auf Stufe " + std::to_string(state.GetLevel + 1) +
                                 " verschachtelter GETS [ReadGets]");
    return;
  }
  ++state.GetLevel;
  CurrentLevel() = GetLevelTable{0, std::move(table)};
}

void CloseGetLevel() {
  // Level 1 stays for the program's own forms; fields still pending on the
  // level are released with it rather than lost.
  if (state.GetLevel <= 1 || !CurrentLevel().Table) return;
  ReleaseGets();
  CurrentLevel().Table.reset();
  --state.GetLevel;
}

}  // namespace forms
