// The data-file layer: numbered work areas over dBASE III files (the dBASE II
// layout is read as well), the typed record buffer of each open file, record
// navigation in physical order or, when the index layer has a master index
// open, in key order, and the small busy indicator on the screen.
//
// Every operation acts on the current work area, runtime::state.registry.CurrentArea.
// Failures go through runtime::RaiseError; with HaltOnError off an operation
// stops at the failure and leaves ErrorCode set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "dbf/file_header.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "runtime/real6.h"
#include "runtime/runtime.h"

namespace dbf {

inline constexpr int kAreaSlots = 32;   // slots 1-32; 31 and 32 are internal
inline constexpr int kSelectable = 30;  // Select reaches 1-30

// --- Real6 (runtime/real6.h): the 6-byte real of record buffers.
using runtime::FromReal6;
using runtime::LoadReal6;
using runtime::Real6;
using runtime::StoreReal6;
using runtime::ToReal6;

// --- The work area (its field list: dbf/file_header.h).

struct WorkArea {
  std::string FileName;  // full path with extension
  uint8_t HeaderCopy[32] = {};
  bool HasMemo = false;
  uint16_t HeaderLength = 0;
  uint16_t RecordLength = 0;  // deletion flag included
  uint8_t FieldCount = 0;
  platform::Block<FieldDescriptor[]> Fields;  // FieldCount entries
  uint8_t Status = 0;                         // 0 closed, 1 open
  std::string LastUpdate;                     // mm/dd/yy
  platform::Block<uint8_t[]> RawRecord;       // RecordLength bytes, as stored
  int32_t RecCount = 0;
  int32_t RecNo = 0;  // 0 for an empty file, RecCount + 1 at end of file
  bool AtEof = false;
  bool AtBof = false;
  platform::File File;
  uint8_t* RecordBuffer = nullptr;  // the typed buffer: the caller's, or OwnBuffer
  uint16_t BufferSize = 0;
  platform::Block<uint8_t[]> OwnBuffer;  // taken by USE when the caller gave no buffer
  bool (*Filter)() = nullptr;            // records it rejects are passed over
  std::string Alias;                     // up to 10 characters
  // Beyond the stored header fields: the full year of the last update (for
  // the four-digit year of LUpdate) and a read-only mapping of the file that
  // record reads copy from (nullptr: every read is one positioned read).
  int LastUpdateYear = 1900;
  const uint8_t* Mapping = nullptr;
  std::size_t MappingSize = 0;
  // A scan on other threads reads the mapping (HoldRecords): closing the
  // file then leaves it mapped for the scan to let go of.
  bool MappingHeld = false;
};

// --- The layer's state, in one place.
struct DbfState {
  platform::Block<WorkArea> WorkAreaTable[kAreaSlots + 1];  // [1]..[32]; [0] unused
  bool DeletedHidden = false;  // GoTop and SKIP pass over deleted records
  // Busy indicator: visible flag, its cell (1-based column and row of the
  // screen), and the phase 0-3 of its symbol.
  bool SpinnerVisible = false;
  int SpinnerColumn = 80;
  int SpinnerRow = 1;
  uint8_t SpinnerPhase = 0;
  // The screen layer's coordinate mode (zero-based row, column), asked by
  // SpinnerAt. This layer may not include the screen layer, so whoever starts
  // both sets the question; unset means 1-based (column, row).
  bool (*RowColMode)() = nullptr;
  // Record reads copy from a mapping of the file when it can be made; off:
  // every record is one positioned read.
  bool UseMapping = true;
};
extern DbfState state;

// Start of the layer: closes what a previous start left open, empties all 32
// slots, registers RecNo, RecCount, GO, DbfName, RecordVisible and SpinnerStep
// for the index layer, sets DataLayerPresent, sets the busy indicator to its
// initial state and chains the shutdown step into the exit chain.
void Start();
// Shutdown at program end: closes slots 31 and 32, then 1-30.
void Shutdown();

// --- Work areas and opening (work areas, USE, headers).
void Select(int area);  // 1-30, or 0 for the first free one
// Opens name (options: " ALIAS name") in the current work area. buffer and
// size both given, or both absent (nullptr, 0: the layer allocates the buffer).
void USE(const std::string& name, void* buffer, uint16_t size);
void CloseDatabases();
std::string Alias();
std::string DbfName();
bool CheckOpen(const std::string& operation);  // true (after error 215) if no file
// The current work area's record, or nullptr when its slot is empty.
WorkArea* CurrentWorkArea();
uint32_t TypedRecordSize(const FieldDescriptor* fields, int count);
// Internal steps, offered for tests and the layer's own use.
bool OpenDbf(WorkArea& area);  // FileName set; false after a raised error
// Takes the header from the bytes read at offset 0 (got of them); false after
// a raised error (the file is then closed and nothing is held).
bool ReadHeader(WorkArea& area, const uint8_t* bytes, std::size_t got);
void CloseDbf(WorkArea& area);
void CloseArea();

// --- Records and navigation.
void GoTop();
void SKIP(int32_t n);
void GO(int32_t n);
bool dEOF();
int32_t RecNo();
int32_t RecCount();
std::string LUpdate();
void ClearRecord();
bool GetDbfRecord(WorkArea& area, int32_t n);  // false after a raised error
void UnpackRecord(WorkArea& area);
// The stored bytes of records 1..RecCount of the current work area straight
// from the file's mapping (record n at (n - 1) * RecordLength), nullptr when
// the file is not mapped that far; the record pointer and buffer stay.
const uint8_t* StoredRecords(std::size_t* recordLength);
bool RecordVisible();
// No record of the current work area is passed over by navigation: it has
// no filter, and deleted records are not hidden.
bool EveryRecordVisible();
void SetFilter(bool (*filter)());  // for the current work area; nullptr: none
// The date text of a stored YYYYMMDD by DateFormat and Century.
std::string DateText(const char* stored, std::size_t length);
// Parsers of stored numeric text (leading blanks removed; anything that is not
// a number in full gives 0; an integer outside 32 bits gives 0).
double NumericValue(const char* text, std::size_t length);
int32_t IntegerValue(const char* text, std::size_t length);

// --- The stored records held for scans on other threads: let go of when the
// holder goes.
struct HeldRecords {
  int slot = 0;                    // the work area
  const uint8_t* first = nullptr;  // record 1 as stored, deletion flag first; nullptr: none
  uint16_t length = 0;             // bytes per record
  int32_t count = 0;
  const uint8_t* mapping = nullptr;  // what the holder lets go of
  std::size_t mappingSize = 0;

  HeldRecords() = default;
  HeldRecords(HeldRecords&& other) noexcept;
  HeldRecords& operator=(HeldRecords&&) = delete;
  HeldRecords(const HeldRecords&) = delete;
  HeldRecords& operator=(const HeldRecords&) = delete;
  ~HeldRecords();
};
// StoredRecords of the current work area, held as long as the result lives,
// so that other threads may read them even while the program halts and
// closes its files. None (first nullptr) where StoredRecords gives none, or
// while another scan holds them.
HeldRecords HoldRecords();

// --- Busy indicator.
void SpinnerOn();
void SpinnerOff();
void SpinnerAt(int a, int b);
void SpinnerStep();

}  // namespace dbf
