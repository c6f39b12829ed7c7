// The header of a dBASE data file as its first bytes hold it (dBASE III, and
// the older dBASE II layout), and what a field of it becomes in the typed
// record buffer. The data-file layer opens files with it and the database
// tools read them with it, so that both take and refuse the same files:
// header-only, for the tools, which do not link the layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace dbf {

inline constexpr int kMaxFields = 128;
inline constexpr std::size_t kMaxHeaderRead = 4130;  // 32 + 128 * 32 + 2

struct FieldDescriptor {
  std::string FieldName;  // up to 10 characters
  char Type = 'C';        // C N F D L M
  uint8_t Length = 0;
  uint8_t DecimalCount = 0;
  uint16_t Offset = 0;  // first byte in the raw record; the first field has 1
};

// Why a header is refused.
enum class HeaderFault {
  kNone,
  kTooShort,         // fewer bytes than the header's fixed part
  kVersion,          // the version byte is not 02h, 03h, 83h or 8Bh
  kRecordCount,      // more records than a signed 32-bit number counts
  kHeaderLength,     // longer than the bytes there are, or than kMaxHeaderRead
  kRecordLength,     // 0: not even the deleted flag
  kNoEndMark,        // no 0Dh ends the field list within the header
  kTooManyFields,    // more than kMaxFields
  kFieldType,        // a type no data file has (the field is the last one read)
  kFieldsPastRecord  // the fields need more bytes than a record has
};

struct FileHeader {
  uint8_t version = 0;
  bool hasMemo = false;                       // version 83h or 8Bh
  unsigned yearByte = 0, month = 0, day = 0;  // of the last update; the year from 1900
  int32_t records = 0;
  uint16_t headerLength = 0;  // bytes before the first record
  uint16_t recordLength = 0;  // the deleted flag included
  FieldDescriptor fields[kMaxFields];
  int fieldCount = 0;
  std::span<const FieldDescriptor> Fields() const {
    return {fields, static_cast<std::size_t>(fieldCount)};
  }
};

namespace file_header {

// Where the two layouts keep what is read.
struct Places {
  int yearAt, monthAt, dayAt;
  int countAt, countSize;
  int headerLengthAt;  // -1: fixed length
  int fixedHeaderLength;
  int recordLengthAt;
  int minimumBytes;  // bytes needed before the descriptors
  int firstDescriptor, descriptorSize;
  int typeAt, lengthAt, decimalsAt;
};
inline constexpr Places kDbase3 = {1, 2, 3, 4, 4, 8, 0, 10, 32, 32, 32, 11, 16, 17};
inline constexpr Places kDbase2 = {5, 3, 4, 1, 2, -1, 521, 6, 8, 8, 16, 11, 12, 15};

inline uint32_t Le(const uint8_t* p, int size) {
  uint32_t v = 0;
  for (int i = 0; i < size; ++i) v |= uint32_t(p[i]) << (8 * i);
  return v;
}

inline bool IsFieldType(char type) {
  return type == 'C' || type == 'D' || type == 'F' || type == 'L' || type == 'M' || type == 'N';
}

}  // namespace file_header

// Reads the header from the first bytes of a file (those after
// kMaxHeaderRead are never looked at). On a fault, header holds what was
// read up to it.
inline HeaderFault ReadFileHeader(std::span<const uint8_t> bytes, FileHeader& header) {
  using namespace file_header;
  header.fieldCount = 0;
  const std::size_t got = bytes.size() < kMaxHeaderRead ? bytes.size() : kMaxHeaderRead;
  if (got < 1) return HeaderFault::kTooShort;
  const uint8_t* b = bytes.data();
  header.version = b[0];
  const Places* places = &kDbase3;
  switch (b[0]) {
    case 0x02:
      places = &kDbase2;
      [[fallthrough]];
    case 0x03:
      header.hasMemo = false;
      break;
    case 0x83:
    case 0x8B:
      header.hasMemo = true;
      break;
    default:
      return HeaderFault::kVersion;
  }
  const Places& l = *places;
  if (got < std::size_t(l.minimumBytes)) return HeaderFault::kTooShort;
  header.yearByte = b[l.yearAt];
  header.month = b[l.monthAt];
  header.day = b[l.dayAt];
  uint32_t count = Le(b + l.countAt, l.countSize);
  if (count > uint32_t(INT32_MAX)) return HeaderFault::kRecordCount;
  header.records = static_cast<int32_t>(count);
  header.headerLength = static_cast<uint16_t>(l.headerLengthAt < 0 ? l.fixedHeaderLength
                                                                   : Le(b + l.headerLengthAt, 2));
  if (got < header.headerLength) return HeaderFault::kHeaderLength;
  header.recordLength = static_cast<uint16_t>(Le(b + l.recordLengthAt, 2));
  if (header.recordLength == 0) return HeaderFault::kRecordLength;

  // The descriptors, up to the end mark that must lie inside the header.
  uint32_t offset = 1;
  for (std::size_t p = std::size_t(l.firstDescriptor);; p += std::size_t(l.descriptorSize)) {
    if (p >= header.headerLength) return HeaderFault::kNoEndMark;
    if (b[p] == 0x0D) break;
    if (p + std::size_t(l.descriptorSize) > header.headerLength) return HeaderFault::kNoEndMark;
    if (header.fieldCount == kMaxFields) return HeaderFault::kTooManyFields;
    const uint8_t* d = b + p;
    FieldDescriptor& f = header.fields[header.fieldCount++];
    std::size_t nameLength = 0;
    while (nameLength < 10 && d[nameLength] != 0) ++nameLength;
    f.FieldName.assign(reinterpret_cast<const char*>(d), nameLength);
    f.Type = static_cast<char>(d[l.typeAt]);
    if (!IsFieldType(f.Type)) return HeaderFault::kFieldType;
    f.Length = d[l.lengthAt];
    f.DecimalCount = d[l.decimalsAt];
    f.Offset = static_cast<uint16_t>(offset);
    offset += f.Length;
  }
  // Every field must lie inside the record, or reading it would run past it;
  // a writer may leave bytes after the last one.
  if (offset > header.recordLength) return HeaderFault::kFieldsPastRecord;
  return HeaderFault::kNone;
}

// True when a field of the file fills the typed record buffer as a field of
// the given type, width and decimals does: a text or a date of the same
// width, a number (N or F) with decimals as a real whatever its width, one
// without as an integer, a memo as its block number, a logical as a flag.
inline bool SameSlot(const FieldDescriptor& f, char type, unsigned width, unsigned decimals) {
  auto number = [](char t) { return t == 'N' || t == 'F'; };
  if (number(type)) return number(f.Type) && (f.DecimalCount > 0) == (decimals > 0);
  if (type == 'C' || type == 'D') return f.Type == type && f.Length == width;
  return f.Type == type;
}

}  // namespace dbf
