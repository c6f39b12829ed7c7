// Opening a data file: the header of dBASE III (and of the older dBASE II
// layout), the field list, and the mapping that record reads copy from.
#include <sys/mman.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "dbf/dbf.h"
#include "dbf/internal.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "runtime/errors.h"
#include "runtime/hooks.h"
#include "runtime/runtime.h"

namespace dbf {

using runtime::RaiseError;

namespace {

// Where the two layouts keep what this layer reads.
struct Layout {
  int yearAt, monthAt, dayAt;
  int countAt, countSize;
  int headerLengthAt;  // -1: fixed length
  int fixedHeaderLength;
  int recordLengthAt;
  int minimumBytes;  // bytes needed before the descriptors
  int firstDescriptor, descriptorSize;
  int typeAt, lengthAt, decimalsAt;
};
constexpr Layout kDbase3 = {1, 2, 3, 4, 4, 8, 0, 10, 32, 32, 32, 11, 16, 17};
constexpr Layout kDbase2 = {5, 3, 4, 1, 2, -1, 521, 6, 8, 8, 16, 11, 12, 15};

uint32_t Le(const uint8_t* p, int size) {
  uint32_t v = 0;
  for (int i = 0; i < size; ++i) v |= uint32_t(p[i]) << (8 * i);
  return v;
}

std::string TwoDigits(unsigned value) {
  char text[4];
  std::snprintf(text, sizeof text, "%02u", value % 100);
  return text;
}

std::string WithoutTrailingBlanks(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

bool IsFieldType(char type) {
  return type && std::strchr("CDFLMN", type) != nullptr;
}

}  // namespace

bool ReadHeader(WorkArea& area, const uint8_t* bytes, std::size_t got) {
  auto refuse = [&] {
    ReleaseFile(area);
    RaiseError(210, WithoutTrailingBlanks(area.FileName) + " ist keine dBASE Datei.");
    return false;
  };
  if (got < 1) return refuse();
  const Layout* layout = &kDbase3;
  switch (bytes[0]) {
    case 0x02:
      layout = &kDbase2;
      area.HasMemo = false;
      break;
    case 0x03:
      area.HasMemo = false;
      break;
    case 0x83:
    case 0x8B:
      area.HasMemo = true;
      break;
    default:
      return refuse();
  }
  const Layout& l = *layout;
  if (got < std::size_t(l.minimumBytes)) return refuse();

  // Files written since 2000 carry a year byte of 100 and more: the two-digit
  // year is the year modulo 100.
  unsigned year = bytes[l.yearAt];
  area.LastUpdate =
      TwoDigits(bytes[l.monthAt]) + "/" + TwoDigits(bytes[l.dayAt]) + "/" + TwoDigits(year);
  area.LastUpdateYear = 1900 + int(year);

  uint32_t count = Le(bytes + l.countAt, l.countSize);
  if (count > uint32_t(INT32_MAX)) return refuse();
  area.RecCount = static_cast<int32_t>(count);
  area.HeaderLength = static_cast<uint16_t>(l.headerLengthAt < 0 ? l.fixedHeaderLength
                                                                 : Le(bytes + l.headerLengthAt, 2));
  if (got < area.HeaderLength) return refuse();

  area.RecordLength = static_cast<uint16_t>(Le(bytes + l.recordLengthAt, 2));
  if (area.RecordLength == 0) return refuse();  // not even the deletion flag
  area.RawRecord = platform::NewArray<uint8_t>(area.RecordLength);
  if (!area.RawRecord) {
    ReleaseFile(area);
    RaiseError(217, cp437("Speicher ungenügend zum Öffnen von ") + area.FileName);
    return false;
  }
  std::memset(area.RawRecord.get(), ' ', area.RecordLength);
  area.Status = 1;
  std::memset(area.HeaderCopy, 0, sizeof area.HeaderCopy);
  std::memcpy(area.HeaderCopy, bytes, got < 32 ? got : 32);

  // The descriptors, up to the terminator that must lie inside the header.
  FieldDescriptor found[kMaxFields];
  int count_fields = 0;
  uint32_t offset = 1;
  std::size_t p = std::size_t(l.firstDescriptor);
  for (;;) {
    if (p >= area.HeaderLength) return refuse();
    if (bytes[p] == 0x0D) break;
    if (p + std::size_t(l.descriptorSize) > area.HeaderLength || count_fields == kMaxFields) {
      return refuse();
    }
    const uint8_t* d = bytes + p;
    FieldDescriptor& f = found[count_fields];
    std::size_t nameLength = 0;
    while (nameLength < 10 && d[nameLength] != 0) ++nameLength;
    f.FieldName.assign(reinterpret_cast<const char*>(d), nameLength);
    f.Type = static_cast<char>(d[l.typeAt]);
    if (!IsFieldType(f.Type)) {
      std::string fileName = area.FileName;
      ReleaseFile(area);
      RaiseError(211, "Field: " + f.FieldName + " [" + std::string(1, f.Type) + "] in " + fileName +
                          " is not a valid field type.");
      return false;
    }
    f.Length = d[l.lengthAt];
    f.DecimalCount = d[l.decimalsAt];
    f.Offset = static_cast<uint16_t>(offset);
    offset += f.Length;
    ++count_fields;
    p += std::size_t(l.descriptorSize);
  }
  // Every field must lie inside the record, or reading it would run past it.
  if (offset > area.RecordLength) return refuse();

  if (count_fields > 0) {
    area.Fields = platform::NewArray<FieldDescriptor>(std::size_t(count_fields));
    if (!area.Fields) {
      ReleaseFile(area);
      RaiseError(217, cp437("Speicher ungenügend zum Öffnen von ") + area.FileName);
      return false;
    }
    for (int i = 0; i < count_fields; ++i) area.Fields[std::size_t(i)] = std::move(found[i]);
  }
  area.FieldCount = static_cast<uint8_t>(count_fields);
  return true;
}

bool OpenDbf(WorkArea& area) {
  area.FileName = runtime::DefaultExt(area.FileName, "DBF");
  // For reading only: the program never writes a data file (the import
  // replaces one whole, by renaming), so no stray write can reach it.
  int code = platform::OpenFile(area.FileName, area.File);
  if (code != 0) {
    RaiseError(static_cast<uint16_t>(code),
               cp437("Fehler beim Öffnen von ") + area.FileName + " [OpenDbf]");
    return false;
  }
  uint8_t bytes[kMaxHeaderRead];
  std::size_t got = 0;
  code = platform::ReadAt(area.File, 0, bytes, sizeof bytes, &got);
  if (code != 0) {
    ReleaseFile(area);
    RaiseError(static_cast<uint16_t>(code), "Fehler beim Lesen von " + area.FileName);
    return false;
  }
  if (!ReadHeader(area, bytes, got)) return false;

  if (area.RecCount > 0) {
    area.RecNo = 1;
    area.AtBof = false;
    area.AtEof = false;
  } else {
    area.RecNo = 0;
    area.AtBof = true;
    area.AtEof = true;
  }
  MapFile(area);
  return true;
}

void MapFile(WorkArea& area) {
  if (!state.UseMapping || area.File.fd < 0) return;
  uint64_t size = 0;
  if (platform::FileSize(area.File, &size) != 0 || size == 0 || size > SIZE_MAX) return;
  void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, area.File.fd, 0);
  if (map == MAP_FAILED) return;  // positioned reads serve instead
  area.Mapping = static_cast<const uint8_t*>(map);
  area.MappingSize = static_cast<std::size_t>(size);
}

void UnmapFile(WorkArea& area) {
  // A held mapping is unmapped by its holder, or by the program's end.
  if (area.Mapping && !area.MappingHeld) {
    ::munmap(const_cast<uint8_t*>(area.Mapping), area.MappingSize);
  }
  area.Mapping = nullptr;
  area.MappingSize = 0;
  area.MappingHeld = false;
}

HeldRecords HoldRecords() {
  HeldRecords r;
  WorkArea* area = CurrentWorkArea();
  std::size_t length = 0;
  const uint8_t* first = StoredRecords(&length);
  if (!first || area->MappingHeld || area->RecCount < 0) return r;
  area->MappingHeld = true;
  r.slot = runtime::state.registry.CurrentArea;
  r.first = first;
  r.length = static_cast<uint16_t>(length);
  r.count = area->RecCount;
  r.mapping = area->Mapping;
  r.mappingSize = area->MappingSize;
  return r;
}

HeldRecords::HeldRecords(HeldRecords&& other) noexcept
    : slot(other.slot),
      first(std::exchange(other.first, nullptr)),
      length(other.length),
      count(other.count),
      mapping(std::exchange(other.mapping, nullptr)),
      mappingSize(other.mappingSize) {}

HeldRecords::~HeldRecords() {
  if (!mapping) return;
  WorkArea* area = slot >= 1 && slot <= kAreaSlots ? state.WorkAreaTable[slot].get() : nullptr;
  if (area && area->Mapping == mapping) {
    area->MappingHeld = false;
  } else {
    // The file was closed meanwhile and left the mapping to us.
    ::munmap(const_cast<uint8_t*>(mapping), mappingSize);
  }
}

}  // namespace dbf
