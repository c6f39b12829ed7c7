// Records: reading one from the file and turning it into the typed buffer.
#include <locale.h>
#include <stdlib.h>

#include <cstring>

#include "dbf/dbf.h"
#include "dbf/internal.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "runtime/errors.h"
#include "runtime/hooks.h"
#include "runtime/language.h"
#include "runtime/runtime.h"

namespace dbf {

using runtime::RaiseError;

namespace {

void StoreInt32(uint8_t* slot, int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) slot[i] = static_cast<uint8_t>(v >> (8 * i));
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Leading blanks go; what is left is [begin, end).
void SkipBlanks(const char*& begin, const char* end) {
  while (begin < end && *begin == ' ') ++begin;
}

// Decimal text to double without the process's locale (the program may run
// under a locale whose decimal point is a comma).
double ParseDecimal(const std::string& text) {
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return strtod_l(text.c_str(), nullptr, c);
}

char DateSeparator() {
  switch (runtime::state.lang.DateFormat) {
    case 1:
    case 4:
    case 5:
    case 6:
      return '.';
    case 3:
      return '-';
    default:
      return '/';
  }
}

// Writes a text into a slot of one length byte and room for `room` characters.
void StoreText(uint8_t* slot, const std::string& text, std::size_t room) {
  std::size_t n = text.size() < room ? text.size() : room;
  slot[0] = static_cast<uint8_t>(n);
  std::memcpy(slot + 1, text.data(), n);
}

}  // namespace

double NumericValue(const char* text, std::size_t length) {
  const char* p = text;
  const char* end = text + length;
  SkipBlanks(p, end);
  // [sign] digits [. digits] | [sign] . digits, then [E [sign] digits]; the
  // whole rest of the text, or the value is 0.
  const char* start = p;
  if (p < end && (*p == '+' || *p == '-')) ++p;
  int digits = 0;
  while (p < end && IsDigit(*p)) ++p, ++digits;
  if (p < end && *p == '.') {
    ++p;
    while (p < end && IsDigit(*p)) ++p, ++digits;
  }
  if (digits == 0) return 0.0;
  if (p < end && (*p == 'E' || *p == 'e')) {
    ++p;
    if (p < end && (*p == '+' || *p == '-')) ++p;
    int exponentDigits = 0;
    while (p < end && IsDigit(*p)) ++p, ++exponentDigits;
    if (exponentDigits == 0) return 0.0;
  }
  if (p != end) return 0.0;
  return ParseDecimal(std::string(start, end));
}

int32_t IntegerValue(const char* text, std::size_t length) {
  const char* p = text;
  const char* end = text + length;
  SkipBlanks(p, end);
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  if (p == end) return 0;
  int64_t value = 0;
  for (; p < end; ++p) {
    if (!IsDigit(*p)) return 0;
    value = value * 10 + (*p - '0');
    if (value > int64_t(INT32_MAX) + 1) return 0;  // does not fit 32 bits
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return 0;
  return static_cast<int32_t>(value);
}

std::string DateText(const char* stored, std::size_t length) {
  char s[8];
  for (std::size_t i = 0; i < 8; ++i) s[i] = i < length ? stored[i] : ' ';
  std::string year = runtime::state.lang.Century ? std::string(s, 4) : std::string(s + 2, 2);
  std::string month(s + 4, 2), day(s + 6, 2);
  std::string sep(1, DateSeparator());
  switch (runtime::state.lang.DateFormat) {
    case 0:
      return month + sep + day + sep + year;
    case 1:
      return year + sep + month + sep + day;
    default:  // 2-6 and any other: day first
      return day + sep + month + sep + year;
  }
}

bool GetDbfRecord(WorkArea& area, int32_t n) {
  if (n < 1 || n > area.RecCount) {
    RaiseError(212, cp437("Ungültige Datensatznr. = ") + Decimal(n) + " (" + area.FileName +
                        ")  [GetDbfRecord]");
    return false;
  }
  SpinnerStep();
  if (runtime::state.registry.ScaleStep) runtime::state.registry.ScaleStep();
  area.AtEof = false;
  area.AtBof = false;

  uint64_t at = uint64_t(area.HeaderLength) + uint64_t(n - 1) * area.RecordLength;
  int code = 0;
  if (area.Mapping && at + area.RecordLength <= area.MappingSize) {
    std::memcpy(area.RawRecord.get(), area.Mapping + at, area.RecordLength);
  } else {
    // Past the mapping (or without one): a positioned read, which also sees
    // what was added to the file since it was mapped.
    std::size_t got = 0;
    code = platform::ReadAt(area.File, at, area.RawRecord.get(), area.RecordLength, &got);
    if (code == 0 && got < area.RecordLength) code = 213;
  }
  if (code != 0) {
    RaiseError(static_cast<uint16_t>(code), "Datei:  " + area.FileName + "  [GetDbfRecord]");
    return false;
  }
  area.RecNo = n;
  return true;
}

void UnpackRecord(WorkArea& area) {
  uint8_t* out = area.RecordBuffer;
  const char* raw = reinterpret_cast<const char*>(area.RawRecord.get());
  *out++ = raw[0] == '*' ? 1 : 0;
  for (int i = 0; i < area.FieldCount; ++i) {
    const FieldDescriptor& f = area.Fields[i];
    const char* text = raw + f.Offset;
    switch (f.Type) {
      case 'C':
        out[0] = f.Length;
        std::memcpy(out + 1, text, f.Length);
        out += f.Length + 1;
        break;
      case 'D':
        StoreText(out, DateText(text, f.Length), std::size_t(f.Length) + 2);
        out += f.Length + 3;
        break;
      case 'N':
      case 'F':
        if (f.DecimalCount > 0) {
          StoreReal6(out, NumericValue(text, f.Length));
          out += 6;
        } else {
          StoreInt32(out, IntegerValue(text, f.Length));
          out += 4;
        }
        break;
      case 'M':
        StoreInt32(out, IntegerValue(text, f.Length));
        out += 4;
        break;
      case 'L':
        *out++ = (f.Length > 0 && text[0] != 0 && std::strchr("TtYy", text[0])) ? 1 : 0;
        break;
    }
  }
}

const uint8_t* StoredRecords(std::size_t* recordLength) {
  WorkArea* area = CurrentWorkArea();
  if (!area || !area->Mapping) return nullptr;
  uint64_t end = uint64_t(area->HeaderLength) + uint64_t(area->RecCount) * area->RecordLength;
  if (end > area->MappingSize) return nullptr;
  *recordLength = area->RecordLength;
  return area->Mapping + area->HeaderLength;
}

void ClearBuffer(WorkArea& area) {
  uint8_t* out = area.RecordBuffer;
  *out++ = 0;
  const std::string blankDate = DateText("        ", 8);
  for (int i = 0; i < area.FieldCount; ++i) {
    const FieldDescriptor& f = area.Fields[i];
    switch (f.Type) {
      case 'C':
        out[0] = f.Length;
        std::memset(out + 1, ' ', f.Length);
        out += f.Length + 1;
        break;
      case 'D':
        StoreText(out, blankDate, std::size_t(f.Length) + 2);
        out += f.Length + 3;
        break;
      case 'N':
      case 'F':
        if (f.DecimalCount > 0) {
          std::memset(out, 0, 6);
          out += 6;
        } else {
          StoreInt32(out, 0);
          out += 4;
        }
        break;
      case 'M':
        StoreInt32(out, 0);
        out += 4;
        break;
      case 'L':
        *out++ = 0;
        break;
    }
  }
}

void ClearRecord() {
  if (CheckOpen("ClearRecord")) return;
  ClearBuffer(*CurrentWorkArea());
}

bool RecordVisible() {
  WorkArea* area = CurrentWorkArea();
  if (!area) return false;
  if (state.DeletedHidden && area->RawRecord[0] == '*') return false;
  return !area->Filter || area->Filter();
}

bool EveryRecordVisible() {
  WorkArea* area = CurrentWorkArea();
  return area && !state.DeletedHidden && !area->Filter;
}

void SetFilter(bool (*filter)()) {
  if (WorkArea* area = CurrentWorkArea()) area->Filter = filter;
}

}  // namespace dbf
