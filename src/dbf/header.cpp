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

std::string TwoDigits(unsigned value) {
  char text[4];
  std::snprintf(text, sizeof text, "%02u", value % 100);
  return text;
}

std::string WithoutTrailingBlanks(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

bool ReadHeader(WorkArea& area, const uint8_t* bytes, std::size_t got) {
  FileHeader header;
  HeaderFault fault = ReadFileHeader({bytes, got}, header);
  if (fault == HeaderFault::kFieldType) {
    const FieldDescriptor& f = header.fields[header.fieldCount - 1];
    std::string fileName = area.FileName;
    ReleaseFile(area);
    RaiseError(211, "Field: " + f.FieldName + " [" + std::string(1, f.Type) + "] in " + fileName +
                        " is not a valid field type.");
    return false;
  }
  if (fault != HeaderFault::kNone) {
    ReleaseFile(area);
    RaiseError(210, WithoutTrailingBlanks(area.FileName) + " ist keine dBASE Datei.");
    return false;
  }
  area.HasMemo = header.hasMemo;
  // Files written since 2000 carry a year byte of 100 and more: the two-digit
  // year is the year modulo 100.
  area.LastUpdate =
      TwoDigits(header.month) + "/" + TwoDigits(header.day) + "/" + TwoDigits(header.yearByte);
  area.LastUpdateYear = 1900 + int(header.yearByte);
  area.RecCount = header.records;
  area.HeaderLength = header.headerLength;
  area.RecordLength = header.recordLength;
  area.RawRecord = platform::NewArray<uint8_t>(area.RecordLength);
  if (header.fieldCount > 0) {
    area.Fields = platform::NewArray<FieldDescriptor>(std::size_t(header.fieldCount));
  }
  if (!area.RawRecord || (header.fieldCount > 0 && !area.Fields)) {
    ReleaseFile(area);
    RaiseError(217, cp437("Speicher ungenügend zum Öffnen von ") + area.FileName);
    return false;
  }
  std::memset(area.RawRecord.get(), ' ', area.RecordLength);
  area.Status = 1;
  std::memset(area.HeaderCopy, 0, sizeof area.HeaderCopy);
  std::memcpy(area.HeaderCopy, bytes, got < 32 ? got : 32);
  for (int i = 0; i < header.fieldCount; ++i) {
    area.Fields[std::size_t(i)] = std::move(header.fields[i]);
  }
  area.FieldCount = static_cast<uint8_t>(header.fieldCount);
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
