// What the files of the forms layer share among themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "forms/forms.h"
#include "runtime/real6.h"

namespace forms::detail {

// HelpContext while a form is being edited.
inline constexpr uint8_t kFormContext = 3;

// --- Heap: blocks are taken only when more than their size is free.
template <typename T>
platform::Block<T[]> TakeArray(std::size_t count) {
  if (platform::MaxAvail() <= count * sizeof(T)) return {};
  return platform::NewArray<T>(count);
}
// A length-prefixed copy of text in a block of `size` bytes (at least length + 1).
platform::Block<uint8_t[]> NewText(std::string_view text, std::size_t size);
std::string_view TextOf(const platform::Block<uint8_t[]>& block);

GetLevelTable& CurrentLevel();

// Number of characters of the input area (LastColumn - FieldColumn + 1).
int FieldLength(const GetEntry& field);
bool IsNumericType(uint8_t type);
// The letter after "@" in upper case, or 0 when the field has no function.
char FunctionLetter(const GetEntry& field);
// The field carries a template (a picture that is not a list of choices).
bool HasTemplate(const GetEntry& field);

// The text of a field built from its variable, `length` characters long:
// numbers right-aligned (stars when too long, blanks for zero with "Z"),
// other types padded with blanks. The picture's literals are applied to text
// fields always, to every field when editing (never for a list of choices).
std::string FieldText(const GetEntry& field, int length, bool editing);
// Writes text at the field's input area in attr (columns past 80 wrap).
void DrawFieldText(const GetEntry& field, std::string_view text, uint8_t attr);
// Console cursor to an absolute column (past 80: the following rows) and row.
void PlaceCursor(int column, int row);

// --- Pictures.
bool IsTemplateChar(char ch);
// Overwrites every literal position of text with the picture's character.
void ApplyLiterals(const GetEntry& field, std::string& text);
// Whether a typed character may stand at 1-based position of the field, and
// the character to place (upper-cased where the template or function asks).
bool AcceptKey(const GetEntry& field, int position, char& ch);
// 1-based position of the decimal character of a real field, 0 if none.
int DecimalPosition(const GetEntry& field);

// --- Field tests when the cursor is about to leave a field. Time fields get
// their blanks turned into zeros in text. False: the field must not be left.
bool FieldTestsPass(const GetEntry& field, std::string& text);

// --- The 6-byte real of record buffers (runtime/real6.h), bound as bytes.
inline double LoadReal6(const void* variable) {
  return runtime::LoadReal6(static_cast<const uint8_t*>(variable));
}
inline void StoreReal6(void* variable, double value) {
  runtime::StoreReal6(static_cast<uint8_t*>(variable), value);
}

}  // namespace forms::detail
