// The tables through which the data-file layer and the index layer reach each
// other (neither includes the other), the current work area both act on, and
// the progress-scale step and flag that the data-file and index layers call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace runtime {

// Registered by the index layer for the data-file layer.
struct IndexHooks {
  bool (*IndexActive)() = nullptr;
  int32_t (*IndexFirst)() = nullptr;
  int32_t (*IndexLast)() = nullptr;
  int32_t (*IndexNext)() = nullptr;
  int32_t (*IndexPrev)() = nullptr;
  bool (*IndexEof)() = nullptr;
  void (*SetIndexBof)() = nullptr;
  void (*SetIndexEof)() = nullptr;
  void (*IndexSync)() = nullptr;
  void (*SaveKeys)() = nullptr;
  void (*CloseIndexes)() = nullptr;
  bool* Found = nullptr;
};

// Registered by the data-file layer for the index layer.
struct DataHooks {
  int32_t (*RecNo)() = nullptr;
  int32_t (*RecCount)() = nullptr;
  void (*GO)(int32_t recno) = nullptr;
  std::string (*DbfName)() = nullptr;
  bool (*RecordVisible)() = nullptr;
  // No record of the current work area is passed over (no filter, deleted
  // records not hidden).
  bool (*EveryRecordVisible)() = nullptr;
  void (*SpinnerStep)() = nullptr;
  // The stored bytes of the current work area's records 1..RecCount, one
  // after the other (record n at (n - 1) * recordLength), when the file is
  // mapped that far; nullptr otherwise. Reading them moves nothing.
  const uint8_t* (*StoredRecords)(std::size_t* recordLength) = nullptr;
};

struct Registry {
  IndexHooks index;
  bool IndexLayerPresent = false;
  DataHooks data;
  bool DataLayerPresent = false;
  uint8_t CurrentArea = 1;         // the selected work area, 1-32
  void (*ScaleStep)() = nullptr;   // set while a progress scale is open
  bool IndexBuildRunning = false;  // set by the index layer while it builds
};

}  // namespace runtime
