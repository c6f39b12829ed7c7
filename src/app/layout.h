// The record layouts of the two data files, defined here and nowhere else:
// the fields of CHST.DBF (one substance per record) and of CHTR.DBF (one
// trivial name per record) with their names, types, widths and decimals.
// The program's record buffers, vorelis-import, vorelis-gen-db, the tests,
// the fuzz seeds and the benchmarks all derive their offsets and lengths from
// these lists. And the one check of a data file's fields against them, for
// the program's start and the tools alike. Header-only, on the data file's
// format alone, so that the tools can use it without linking the application.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "dbf/file_header.h"

namespace app {

struct FieldLayout {
  const char* name;  // as the file header holds it, at most 10 characters
  char type;         // 'C' text or 'N' number
  uint8_t width;
  uint8_t decimals;
};

// CHST.DBF, in file order.
enum ChstField : std::size_t {
  kChstCasNr,
  kChstSummenformel,
  kChstMolmasse,
  kChstSchmelzpunkt,
  kChstSiedepunkt,
  kChstDichte,
  kChstDampfdruck,
  kChstGeruchsschwelle,
  kChstBemerkung,
  kChstFieldCount
};
inline constexpr FieldLayout kChstLayout[kChstFieldCount] = {
    {"CASNR", 'C', 11, 0},      {"SUMMENFORM", 'C', 20, 0}, {"MOLMASSE", 'N', 10, 3},
    {"SCHMELZPKT", 'C', 8, 0},  {"SIEDEPKT", 'C', 8, 0},    {"DICHTE", 'C', 6, 0},
    {"DAMPFDRUCK", 'C', 40, 0}, {"GERUCHSSCH", 'C', 15, 0}, {"BEMERKUNG", 'C', 150, 0}};

// CHTR.DBF, in file order.
enum ChtrField : std::size_t { kChtrCasNr, kChtrName, kChtrFieldCount };
inline constexpr FieldLayout kChtrLayout[kChtrFieldCount] = {{"CASNR", 'C', 11, 0},
                                                             {"NAME", 'C', 60, 0}};

// --- The records as stored in the file: the deleted flag, then each field's
// characters.

constexpr std::size_t FileRecordLength(std::span<const FieldLayout> fields) {
  std::size_t length = 1;
  for (const FieldLayout& f : fields) length += f.width;
  return length;
}
// Where field k starts within a stored record.
constexpr std::size_t FileFieldOffset(std::span<const FieldLayout> fields, std::size_t k) {
  std::size_t offset = 1;
  for (std::size_t i = 0; i < k; ++i) offset += fields[i].width;
  return offset;
}
// The header: 32 bytes, a 32-byte descriptor per field and the end mark.
constexpr std::size_t FileHeaderLength(std::span<const FieldLayout> fields) {
  return 32 + 32 * fields.size() + 1;
}

// --- The typed record buffer the data-file layer fills: the deleted flag,
// then per field a length byte and the characters of a text, or a 6-byte
// real for a number with decimals (4-byte integer without).

constexpr std::size_t BufferSlotSize(const FieldLayout& f) {
  return f.type == 'C' ? std::size_t{f.width} + 1 : f.decimals > 0 ? 6 : 4;
}
constexpr std::size_t BufferOffset(std::span<const FieldLayout> fields, std::size_t k) {
  std::size_t offset = 1;
  for (std::size_t i = 0; i < k; ++i) offset += BufferSlotSize(fields[i]);
  return offset;
}
constexpr std::size_t BufferSize(std::span<const FieldLayout> fields) {
  return BufferOffset(fields, fields.size());
}

// --- The fields of a data file against a layout.

// Where the fields differ from the layout: those (from 0) that do not fill
// the record buffer as the layout's field does (a text of another width, a
// number of another kind; the molar mass may have any width with
// decimals, N or F), and whether there are more or fewer of them. Names are
// not compared: other programs name the fields as they like.
struct LayoutDifferences {
  std::vector<std::size_t> fields;
  bool count = false;
  bool None() const { return fields.empty() && !count; }
};
inline LayoutDifferences CompareLayout(std::span<const dbf::FieldDescriptor> fields,
                                       std::span<const FieldLayout> layout) {
  LayoutDifferences d;
  for (std::size_t k = 0; k < fields.size() && k < layout.size(); ++k) {
    const FieldLayout& l = layout[k];
    if (!dbf::SameSlot(fields[k], l.type, l.width, l.decimals)) d.fields.push_back(k);
  }
  d.count = fields.size() != layout.size();
  return d;
}

static_assert(FileRecordLength(kChstLayout) == 269 && FileRecordLength(kChtrLayout) == 72);

}  // namespace app
