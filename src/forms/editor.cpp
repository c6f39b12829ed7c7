// The field editor: ReadGets edits the fields of the current level one after
// the other with a line editor per field, writes them back into their
// variables and leaves the form as plain text.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "forms/internal.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "runtime/errors.h"
#include "runtime/keys.h"
#include "runtime/language.h"
#include "runtime/runtime.h"
#include "screen/screen.h"

namespace forms {

using namespace detail;

namespace {

// Editor commands. Typed characters and Ctrl letters keep their codes; the
// extended keys become the Ctrl letter they stand for, or one of the codes
// below, which no typed character can produce.
constexpr int kCtrlA = 1, kCtrlB = 2, kCtrlC = 3, kCtrlD = 4, kCtrlE = 5, kCtrlF = 6, kCtrlG = 7,
              kBackspace = 8, kTab = 9, kCtrlJ = 10, kCtrlK = 11, kCtrlL = 12, kEnter = 13,
              kCtrlQ = 17, kCtrlR = 18, kCtrlS = 19, kCtrlT = 20, kCtrlU = 21, kCtrlV = 22,
              kCtrlW = 23, kCtrlX = 24, kCtrlY = 25, kCtrlZ = 26, kEsc = 27;
constexpr int kEnd = 0x100 | 240, kPgDn = 0x100 | 241, kPgUp = 0x100 | 242;
constexpr int kFunctionKey = 0x200;  // | scan code: no action
constexpr int kIgnored = -1;

struct Key {
  int code = kIgnored;
  bool extended = false;
};

int TranslateScan(uint8_t scan) {
  namespace s = platform::scan;
  switch (scan) {
    case s::Up:
    case s::ShiftTab:
      return kCtrlE;
    case s::Down:
      return kCtrlX;
    case s::Left:
      return kCtrlS;
    case s::Right:
      return kCtrlD;
    case s::Home:
      return kCtrlK;
    case s::End:
      return kEnd;
    case s::PgUp:
      return kPgUp;
    case s::PgDn:
      return kPgDn;
    case s::Ins:
      return kCtrlV;
    case s::Del:
      return kCtrlG;
    case s::CtrlEnd:
      return kCtrlW;
    case s::CtrlLeft:
      return kCtrlZ;
    case s::CtrlRight:
      return kCtrlB;
    case s::CtrlHome:
      return kCtrlL;
    default:
      return scan >= 59 && scan <= 113 ? kFunctionKey | scan : kIgnored;
  }
}

Key ReadKey() {
  Key key;
  uint8_t ch = runtime::GetKey();
  if (ch == 0) {
    key.extended = true;
    key.code = TranslateScan(runtime::GetKey());
  } else {
    key.code = ch == kTab ? kCtrlX : ch;
  }
  if (key.code != kIgnored) state.LastKey = static_cast<uint8_t>(key.code & 0xFF);
  return key;
}

bool IsCommand(int code) {
  switch (code) {
    case kCtrlA:
    case kCtrlB:
    case kCtrlC:
    case kCtrlD:
    case kCtrlE:
    case kCtrlF:
    case kCtrlG:
    case kBackspace:
    case kCtrlJ:
    case kCtrlK:
    case kCtrlL:
    case kEnter:
    case kCtrlQ:
    case kCtrlR:
    case kCtrlS:
    case kCtrlT:
    case kCtrlU:
    case kCtrlV:
    case kCtrlW:
    case kCtrlX:
    case kCtrlY:
    case kCtrlZ:
    case kEsc:
      return true;
    default:
      return code > 0xFF;
  }
}

// How the cursor left a field.
enum class Exit { Stay, Forward, Backward, ToFirst, ToLast, Done, PageDown, PageUp, Quit, Escape };

bool EndsForm(Exit exit) {
  return exit == Exit::Done || exit == Exit::PageDown || exit == Exit::PageUp ||
         exit == Exit::Quit || exit == Exit::Escape;
}

std::string Trim(std::string_view s) {
  return screen::TrimLeft(screen::TrimRight(s));
}

bool IsLetterOrDigit(char ch) {
  auto c = static_cast<uint8_t>(ch);
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= 128 && c <= 154) || (c >= 160 && c <= 167);
}

// The field under edit.
struct Edit {
  explicit Edit(GetEntry& f) : field(f) {}
  GetEntry& field;
  std::string text;
  int length = 0;
  int pos = 1;  // 1-based; 0: left backwards, length + 1: left forwards
  bool changed = false;
  bool firstKey = true;
  // Confirm held the cursor on the last position after typing there; stays
  // so until the cursor moves, whatever keys come in between.
  bool typedFull = false;
  int previousKey = 0;
  int choice = -1;  // multiple choice: -1 until the first Space

  bool Literal(int p) const { return IsLiteralPos(field, p); }
  char Letter() const { return FunctionLetter(field); }
};

uint8_t EditColor(const GetEntry& field) {
  return screen::state.GetColor ? screen::state.GetColor : field.EnhancedAttr;
}

void Redraw(const Edit& e) {
  DrawFieldText(e.field, e.text, EditColor(e.field));
  screen::RefreshShadow();
}

void Load(Edit& e) {
  e.length = FieldLength(e.field);
  e.text = FieldText(e.field, e.length, true);
  e.pos = 1;
  e.choice = -1;
  state.SGCurrentField = e.field.Number;
  state.Editing = &e.field;
  Redraw(e);
}

// The next position right of p that is not a literal (length + 1 if none).
int NextInput(const Edit& e, int p) {
  do {
    ++p;
  } while (p <= e.length && e.Literal(p));
  return p;
}

// The next position left of p that is not a literal (0 if none).
int PreviousInput(const Edit& e, int p) {
  do {
    --p;
  } while (p >= 1 && e.Literal(p));
  return p;
}

// The stretch of template positions around p between two literals.
void RunAround(const Edit& e, int p, int& first, int& last) {
  first = p;
  while (first > 1 && !e.Literal(first - 1)) --first;
  last = p;
  while (last < e.length && !e.Literal(last + 1)) ++last;
}

void DeleteAt(Edit& e, int p) {
  if (p < 1 || p > e.length || e.Literal(p)) return;
  int first, last;
  RunAround(e, p, first, last);
  e.text.erase(p - 1, 1);
  e.text.insert(last - 1, 1, ' ');
  e.changed = true;
}

void InsertAt(Edit& e, int p, char ch) {
  int first, last;
  RunAround(e, p, first, last);
  e.text.erase(last - 1, 1);
  e.text.insert(p - 1, 1, ch);
}

void BlankFrom(Edit& e, int p) {
  for (int i = std::max(p, 1); i <= e.length; ++i) {
    if (!e.Literal(i)) e.text[i - 1] = ' ';
  }
  e.changed = true;
}

// Behind the last non-blank character, a literal as much as a typed one
// (never past the last position, on the first when the field is blank), then
// left over literals.
int EndPosition(const Edit& e) {
  int last = 0;
  for (int i = 1; i <= e.length; ++i) {
    if (e.text[i - 1] != ' ') last = i;
  }
  int p = std::clamp(last + 1, 1, std::max(e.length, 1));
  while (p > 1 && e.Literal(p)) --p;
  return p;
}

void DeleteWord(Edit& e) {
  if (e.pos < 1 || e.pos > e.length) return;
  bool onBlank = e.text[e.pos - 1] == ' ';
  for (;;) {
    char c = e.text[e.pos - 1];
    if (onBlank ? c != ' ' : !IsLetterOrDigit(c)) break;
    std::string before = e.text;
    DeleteAt(e, e.pos);
    if (e.text == before) break;
  }
}

void WordRight(Edit& e) {
  if (e.pos >= e.length) return;
  int i = e.pos;
  while (i <= e.length && e.text[i - 1] != ' ') ++i;
  while (i <= e.length && e.text[i - 1] == ' ') ++i;
  e.pos = i > e.length ? e.length : i;
}

void WordLeft(Edit& e) {
  if (e.pos <= 1) return;
  int i = e.pos - 1;
  while (i >= 1 && e.text[i - 1] == ' ') --i;
  while (i > 1 && e.text[i - 2] != ' ') --i;
  e.pos = std::max(i, 1);
}

void NextChoice(Edit& e) {
  std::vector<std::string> choices;
  std::string_view list = PictureText(e.field);
  for (std::size_t start = 0; start < list.size();) {
    std::size_t end = list.find(';', start);
    if (end == std::string_view::npos) end = list.size();
    choices.emplace_back(list.substr(start, end - start));
    start = end + 1;
  }
  if (choices.empty()) return;
  if (e.choice < 0) {
    std::string current = screen::TrimRight(e.text);
    e.choice = 0;
    for (std::size_t i = 0; i < choices.size(); ++i) {
      if (choices[i] == current) {
        e.choice = int(i) + 1;
        break;
      }
    }
  }
  e.choice = e.choice % int(choices.size()) + 1;
  e.text = choices[e.choice - 1];
  e.text.resize(e.length, ' ');
  e.changed = true;
}

// The decimal character and the minus sign go only where a real number can
// have them; elsewhere they are dropped without a sound.
bool DroppedInReal(const Edit& e, const Key& key) {
  if (e.field.Type != kReal || key.extended) return false;
  int point = DecimalPosition(e.field);
  if (key.code == static_cast<uint8_t>(runtime::state.lang.DecimalChar)) {
    return point == 0 || e.pos > point + 1;
  }
  if (key.code == '-') {
    if (point != 0 && e.pos > point) return true;
    std::size_t minus = e.text.find('-');
    if (minus == std::string::npos) return e.pos != 1;
    return e.pos > int(minus) + 2;
  }
  return false;
}

// After the decimal character: the whole part is read and written back in
// the real's own layout, and the cursor goes on to the decimals.
void AlignWholePart(Edit& e) {
  std::size_t point = e.text.find(runtime::state.lang.DecimalChar);
  std::string whole = Trim(e.text.substr(0, point));
  bool negative = !whole.empty() && whole[0] == '-';
  double value = screen::StrToReal(whole);
  std::string text = screen::RealToStr(value, e.length, e.field.Decimals);
  if (negative && text.find('-') == std::string::npos) {
    std::size_t digit = text.find_first_not_of(' ');
    if (digit != std::string::npos && digit > 0) text[digit - 1] = '-';
  }
  if (int(text.size()) == e.length) {
    e.text = text;
    ApplyLiterals(e.field, e.text);
  }
  e.pos = std::min(DecimalPosition(e.field) + 1, e.length);
}

// Enter in a changed number keeps what stands left of the cursor, unless the
// cursor was moved there on purpose.
void TakeNumberLeftOfCursor(Edit& e) {
  switch (e.previousKey) {
    case kCtrlD:
    case kCtrlS:
    case kCtrlK:
    case kEnd:
    case kBackspace:
      return;
    default:
      break;
  }
  std::string part = state.Confirm && e.typedFull ? e.text : e.text.substr(0, e.pos - 1);
  double value = screen::StrToReal(Trim(part));
  std::string text =
      screen::RealToStr(value, e.length, e.field.Type == kReal ? e.field.Decimals : 0);
  if (int(text.size()) > e.length) text = std::string(e.length, '*');
  e.text = text;
  ApplyLiterals(e.field, e.text);
}

void TypeCharacter(Edit& e, int code) {
  if (e.field.Type == kShowOnly) return;
  char ch = static_cast<char>(code);
  if (!AcceptKey(e.field, e.pos, ch)) {
    screen::Bell();
    return;
  }
  if (e.firstKey && e.Letter() == 'K') BlankFrom(e, 1);
  if (screen::state.InsertMode) {
    InsertAt(e, e.pos, ch);
  } else {
    e.text[e.pos - 1] = ch;
  }
  e.changed = true;
  int next = NextInput(e, e.pos);
  if (next > e.length && state.Confirm) {
    screen::Bell();
    e.typedFull = true;
  } else {
    e.pos = next;
  }
}

Exit Act(Edit& e, const Key& key) {
  bool showOnly = e.field.Type == kShowOnly;
  switch (key.code) {
    case kBackspace:
      if (e.pos > 1 && !showOnly) {
        int p = PreviousInput(e, e.pos);
        if (p >= 1) {
          e.pos = p;
          DeleteAt(e, p);
        }
      }
      return Exit::Stay;
    case kCtrlG:
      if (!showOnly) DeleteAt(e, e.pos);
      return Exit::Stay;
    case kCtrlT:
      if (!showOnly) DeleteWord(e);
      return Exit::Stay;
    case kCtrlY:
      if (!showOnly) BlankFrom(e, e.pos);
      return Exit::Stay;
    case kCtrlU:
      Load(e);
      e.changed = false;
      return Exit::Stay;
    case kCtrlV:
      screen::state.InsertMode = !screen::state.InsertMode;
      screen::CursorOn();
      return Exit::Stay;
    case kCtrlS:
      e.pos = PreviousInput(e, e.pos);
      return e.pos < 1 ? Exit::Backward : Exit::Stay;
    case kCtrlD:
      e.pos = NextInput(e, e.pos);
      return e.pos > e.length ? Exit::Forward : Exit::Stay;
    case kCtrlK:
      e.pos = 1;
      return Exit::Stay;
    case kEnd:
      e.pos = EndPosition(e);
      return Exit::Stay;
    case kCtrlA:
      if (!e.field.Picture) WordLeft(e);
      return Exit::Stay;
    case kCtrlF:
      if (!e.field.Picture) WordRight(e);
      return Exit::Stay;
    case kCtrlE:
      return Exit::Backward;
    case kCtrlX:
    case kCtrlJ:
    case kEnter:
      return Exit::Forward;
    case kCtrlR:
      return Exit::ToFirst;
    case kCtrlC:
      return Exit::ToLast;
    case kCtrlW:
      return Exit::Done;
    case kPgDn:
      return Exit::PageDown;
    case kPgUp:
      return Exit::PageUp;
    case kCtrlQ:
      return Exit::Quit;
    case kEsc:
      return Exit::Escape;
    default:
      if (!IsCommand(key.code)) TypeCharacter(e, key.code);
      return Exit::Stay;  // ^B, ^Z, ^L and the function keys do nothing
  }
}

// Every input position holds a star (the literals of the picture aside).
bool ShowsStars(const Edit& e) {
  bool any = false;
  for (int p = 1; p <= e.length; ++p) {
    if (e.Literal(p)) continue;
    if (e.text[p - 1] != '*') return false;
    any = true;
  }
  return any;
}

void Store(const Edit& e) {
  GetEntry& f = e.field;
  const std::string& t = e.text;
  void* v = f.Variable;
  // A number too wide for its field is shown as stars, which read as 0:
  // passing over such a field keeps the value it could not show.
  if (IsNumericType(f.Type) && ShowsStars(e)) return;
  switch (f.Type) {
    case kLogical: {
      if (t.empty()) break;
      char c = screen::UpCaseChar(t[0]);
      if (runtime::state.lang.FalseLetters.find(c) != std::string::npos) {
        *static_cast<bool*>(v) = false;
      } else if (runtime::state.lang.TrueLetters.find(c) != std::string::npos) {
        *static_cast<bool*>(v) = true;
      }
      break;
    }
    case kByte:
      *static_cast<uint8_t*>(v) =
          static_cast<uint8_t>(std::clamp<int>(screen::StrToInt(t), 0, 255));
      break;
    case kShortInt:
      *static_cast<int8_t*>(v) =
          static_cast<int8_t>(std::clamp<int32_t>(screen::StrToLong(t), -128, 127));
      break;
    case kInteger:
      *static_cast<int16_t*>(v) = screen::StrToInt(t);
      break;
    case kWord:
      *static_cast<uint16_t*>(v) = static_cast<uint16_t>(screen::StrToLong(t) & 0xFFFF);
      break;
    case kLongInt:
      *static_cast<int32_t*>(v) = screen::StrToLong(t);
      break;
    case kReal:
      StoreReal6(v, screen::StrToReal(t));
      break;
    case kChar:
      if (!t.empty()) *static_cast<char*>(v) = t[0];
      break;
    case kDate:
    case kTime:
    case kString: {
      std::string stored = t;
      stored.resize(f.Width, ' ');
      if (f.Type == kString && f.Decimals != 0) stored = Trim(stored);
      *static_cast<std::string*>(v) = stored;
      break;
    }
    default:
      break;  // shown only
  }
}

// A field's procedure runs in a level of its own, so that it may run a form.
void RunBeforeEdit(GetEntry& field) {
  uint8_t outer = state.GetLevel;
  OpenGetLevel();
  if (state.GetLevel == outer) return;  // no level for it: the error is reported
  runtime::state.keys.HelpContext = 0;
  uint8_t exitCode = state.ReadExitCode;
  field.BeforeEdit();
  runtime::state.keys.HelpContext = kFormContext;
  while (state.GetLevel > outer + 1) CloseGetLevel();
  ReleaseGets();
  state.ReadExitCode = exitCode;
  CloseGetLevel();
}

// Reads one key and acts on it. Nothing when the key is dropped (ignored, or
// not one a choice field takes); else where it leaves the cursor: Stay while
// it is still inside the field.
std::optional<Exit> TakeKey(Edit& e, bool choices) {
  GetEntry& field = e.field;
  PlaceCursor(field.FieldColumn + e.pos - 1, field.Row);
  Key key = ReadKey();
  if (key.code == kIgnored || DroppedInReal(e, key)) return std::nullopt;
  if (choices && !key.extended) {
    if (key.code == ' ') {
      NextChoice(e);
      key.code = kIgnored;
    } else if (key.code != kCtrlE && key.code != kEnter && key.code != kCtrlW &&
               key.code != kCtrlX && key.code != kEsc) {
      return std::nullopt;
    }
  }
  if (key.code == kEsc && !state.EscapeOn) return std::nullopt;
  int posBefore = e.pos;
  Exit exit = key.code == kIgnored ? Exit::Stay : Act(e, key);
  e.firstKey = false;
  if (field.Type == kReal && !key.extended &&
      key.code == static_cast<uint8_t>(runtime::state.lang.DecimalChar)) {
    AlignWholePart(e);
  }
  if (key.code == kEnter && e.changed && IsNumericType(field.Type) && e.length > 1) {
    TakeNumberLeftOfCursor(e);
  }
  if (e.pos != posBefore) e.typedFull = false;
  e.previousKey = key.code;
  Redraw(e);
  if (exit == Exit::Stay && e.pos < 1) exit = Exit::Backward;
  if (exit == Exit::Stay && e.pos > e.length) exit = Exit::Forward;
  return exit;
}

// Keys until the field is left in a way its tests allow (or with ^Q or Esc,
// which pass them by).
Exit EditUntilLeft(Edit& e, bool enteredBackwards) {
  const bool choices = e.Letter() == 'M';
  for (;;) {
    if (!choices) {
      while (e.pos >= 1 && e.pos <= e.length && e.Literal(e.pos)) ++e.pos;
    }
    // Nothing can be typed here (no width, or literals only): the field is
    // passed in the direction it was entered, as no test could be met.
    if (NextInput(e, 0) > e.length) return enteredBackwards ? Exit::Backward : Exit::Forward;
    Exit exit = Exit::Forward;  // nothing left to type in
    if (e.pos <= e.length) {
      std::optional<Exit> taken = TakeKey(e, choices);
      if (!taken || *taken == Exit::Stay) continue;
      exit = *taken;
    }
    if (exit == Exit::Quit || exit == Exit::Escape || FieldTestsPass(e.field, e.text)) return exit;
    e.pos = 1;
    Redraw(e);
  }
}

// The field an exit goes to, out of count; an exit that ends the form sets
// ReadExitCode instead.
int ExitTarget(Exit exit, int number, int count) {
  switch (exit) {
    case Exit::Done:
      state.ReadExitCode = 0;
      return 0;
    case Exit::PageDown:
      state.ReadExitCode = 255;
      return 0;
    case Exit::PageUp:
      state.ReadExitCode = 254;
      return 0;
    case Exit::Quit:
      state.ReadExitCode = 1;
      return 0;
    case Exit::Escape:
      state.ReadExitCode = 2;
      return 0;
    case Exit::Forward:
      return number + 1;
    case Exit::Backward:
      return number - 1;
    case Exit::ToFirst:
      return count == 1 ? count + 1 : 1;
    case Exit::ToLast:
      return count == 1 ? count + 1 : count;
    case Exit::Stay:
      break;
  }
  return 0;
}

// The next field's number after an exit from field `number`, or 0 when the
// form ends (ReadExitCode then says how). A field chosen by SGNextField
// comes first.
int NextField(Exit exit, int number, int count) {
  int next = ExitTarget(exit, number, count);
  uint8_t wanted = state.SGNextField;
  state.SGNextField = 0;
  if (EndsForm(exit)) return 0;
  if (wanted > count) {
    runtime::RaiseError(212, "SGNextField = " + std::to_string(int(wanted)) + "\r\n" +
                                 std::string(cp437("Gültiger Bereich = 1..")) +
                                 std::to_string(count) + " [ReadGets]");
    return 0;
  }
  if (wanted >= 1) next = wanted;
  if (next < 1) {
    state.ReadExitCode = 254;
    return 0;
  }
  if (next > count) {
    state.ReadExitCode = 0;
    return 0;
  }
  return next;
}

// Edits field `number` of the level, entered backwards or not; returns the
// next field's number, or 0 when the form ends (ReadExitCode then says how).
int EditField(GetLevelTable& level, int number, bool enteredBackwards) {
  GetEntry& field = *level.Table[number - 1];
  Edit e(field);
  Load(e);
  if (field.BeforeEdit) {
    RunBeforeEdit(field);
    Load(e);
  }
  if (e.Letter() == 'E') e.pos = EndPosition(e);
  const Exit exit = EditUntilLeft(e, enteredBackwards);
  Store(e);
  ShowGet(number, true);
  return NextField(exit, number, level.Count);
}

}  // namespace

void ReadGets() {
  state.LastKey = 0;
  state.ReadExitCode = 0;
  GetLevelTable& level = CurrentLevel();
  if (level.Count == 0) return;
  runtime::state.keys.HelpContext = kFormContext;
  for (int i = 1; i <= level.Count; ++i) ShowGet(i, true);
  int number = state.SGNextField >= 1 && state.SGNextField <= level.Count ? state.SGNextField : 1;
  state.SGNextField = 0;
  uint16_t shape = screen::GetCursorShape();
  screen::CursorOn();
  bool backwards = false;
  while (number != 0) {
    platform::ConSetTextAttr(level.Table[number - 1]->NormalAttr);
    int next = EditField(level, number, backwards);
    backwards = next != 0 && next < number;
    number = next;
  }
  runtime::state.keys.HelpContext = 0;
  state.Editing = nullptr;
  for (int i = 0; i < level.Count; ++i) {
    const GetEntry& field = *level.Table[i];
    int cells = std::max<int>(field.Width, FieldLength(field));
    screen::WriteAttrs(cells, field.Row, field.FieldColumn, field.NormalAttr);
  }
  screen::RefreshShadow();
  ReleaseGets();
  platform::ConSetTextAttr(screen::state.NormalColor);
  screen::SetCursorShape(shape);
}

void SetEscapeOn() {
  state.EscapeOn = true;
}

void SetConfirmOff() {
  state.Confirm = false;
}

}  // namespace forms
