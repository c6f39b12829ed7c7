// Screen forms: SAY/GET fields bound to program variables, picture templates
// with function letters and the field tests, and the field editor ReadGets.
//
// A form is built by any number of SayGet calls (each optionally followed by
// PICTURE and SetBeforeEdit), then edited by one ReadGets, which writes the
// results into the variables and releases the fields. Field lists nest: a
// BeforeEdit procedure runs in a level of its own and may run a form itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/memory.h"

namespace forms {

// The data type of a field's variable (what SayGet's variable points to).
enum GetType : uint8_t {
  kLogical = 0,    // bool (one byte, 0 = false)
  kByte = 1,       // uint8_t
  kChar = 2,       // char
  kDate = 3,       // std::string, the date text of the current layout
  kTime = 4,       // std::string, "hh:mm" / "mm:ss" or "hh:mm:ss"
  kReal = 5,       // a 6-byte real (the Real6 layout of record buffers)
  kString = 6,     // std::string
  kWord = 7,       // uint16_t
  kInteger = 8,    // int16_t
  kShortInt = 9,   // int8_t
  kLongInt = 10,   // int32_t
  kMemo = 11,      // refused by SayGet (error 220)
  kShowOnly = 12,  // std::string, shown but not editable
};

inline constexpr int kMaxGetLevels = 6;
inline constexpr int kMaxGetsPerLevel = 128;
inline constexpr uint8_t kNoFunction = 255;

using BeforeEditProc = void (*)();

// One field. Label and picture are length-prefixed copies on the platform
// heap, the picture's block as large as reserved for it.
struct GetEntry {
  platform::Block<uint8_t[]> Label;    // length byte + characters
  platform::Block<uint8_t[]> Picture;  // length byte + characters, or none
  uint8_t Function = kNoFunction;      // the letter after "@", stored as given
  uint8_t NormalAttr = 0;
  uint8_t EnhancedAttr = 0;
  uint8_t Row = 0;
  uint8_t LabelColumn = 0;
  uint16_t FieldColumn = 0;  // LabelColumn + length of the label; above 80 wraps
  void* Variable = nullptr;
  uint16_t LastColumn = 0;  // last column of the input area
  // Real: digits after the decimal character; string: non-zero trims blanks
  // on both sides when storing; time: 1 = hours and minutes.
  uint8_t Decimals = 0;
  bool Required = false;
  bool RangeOn = false;
  std::string RangeLow;   // at most 14 characters
  std::string RangeHigh;  // at most 14 characters
  uint8_t Type = kLogical;
  BeforeEditProc BeforeEdit = nullptr;
  uint8_t Number = 0;  // position in its level, 1-128
  uint8_t Width = 0;
};

// The label and the picture as text (empty when there is none).
std::string_view LabelText(const GetEntry& field);
std::string_view PictureText(const GetEntry& field);
inline bool HasPicture(const GetEntry& field) {
  return bool(field.Picture);
}

struct GetLevelTable {
  uint8_t Count = 0;
  // kMaxGetsPerLevel entries, allocated when the level opens; the first
  // Count own their fields.
  platform::Block<platform::Block<GetEntry>[]> Table;
};

struct FormsState {
  uint8_t GetLevel = 1;  // 1-6
  GetLevelTable Levels[kMaxGetLevels];

  // Readable and settable by the program while a form is edited.
  uint8_t SGCurrentField = 0;  // Number of the field being edited
  uint8_t SGNextField = 0;     // 0, or the field to edit next

  // Editor settings and results.
  uint8_t ReadExitCode = 0;           // 0 normal, 1 ^Q, 2 Esc, 254 back/PgUp, 255 PgDn
  bool EscapeOn = false;              // Esc ends ReadGets
  bool Confirm = false;               // typing the last position stays in the field (with the bell)
  uint8_t LastKey = 0;                // last key read by the editor, after translation
  const GetEntry* Editing = nullptr;  // the field under edit, while ReadGets runs
};
extern FormsState state;

// Starts the layer afresh: level 1 with an empty table, no pending fields,
// SGNextField 0, default editor settings; sets the screen layer's hook that
// releases every level at program end. Without memory for the table: error
// 217 "für GET Tabelle [SAYGET4]" and the program ends.
void Start();
// Releases every level of pending fields, from the innermost outwards.
void ReleaseAllGets();

// --- The field table.
// Appends a field to the current level and shows label and value at once.
// width 0 takes the type's default; see GetType for what variable points to.
void SayGet(int column, int row, std::string_view label, void* variable, uint8_t type,
            uint8_t width = 0, uint8_t decimals = 0);
// BeforeEdit of the last field of the current level (nothing without fields).
void SetBeforeEdit(BeforeEditProc procedure);
// Shows field `number` of the current level: inactive = label and value in
// the field's normal colour; active = the value in its enhanced colour.
void ShowGet(int number, bool active);
void ReleaseGets();
void OpenGetLevel();  // error 220 beyond six levels, 217 without memory
void CloseGetLevel();
// The field `number` (1-based) of the current level, or nullptr.
GetEntry* FieldAt(int number);
int FieldCount();

// --- Pictures and field tests.
// Attaches a template ("999-99-9") or a function string ("@!", "@K 999",
// "@M ja;nein") to the last field of the current level.
void PICTURE(std::string_view text);
// True when the picture character at 1-based position `position` of the
// field is a literal (not one of ! # 9 A L X Y a x).
bool IsLiteralPos(const GetEntry& field, int position);
// The same for the field being edited (false when no form is being edited).
bool IsLiteralPos(int position);
// Date text in the layout of DateFormat and Century; sounds the bell when invalid.
bool DateValid(std::string_view date);
// Turns every blank into "0" and checks minutes and seconds (see the field's
// hours flag: with it a five-character text holds hours and minutes).
bool TimeValid(std::string& time, bool hours);

// --- The field editor.
// Edits the fields of the current level; sets ReadExitCode; releases them.
void ReadGets();
void SetEscapeOn();
void SetConfirmOff();

}  // namespace forms
