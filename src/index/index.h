// The index layer: index files of their own binary-tree format over the data
// files of the work areas, opened in 16 order slots per area (order 1, the
// master index, drives FIND and navigation in key order), a node cache for
// the master index, key search and ordered navigation offered to the
// data-file layer as runtime::state.registry.index, and the building of an index
// with a paged sort.
//
// The layer reaches the data file only through runtime::state.registry.data and acts
// on runtime::state.registry.CurrentArea. Failures go through runtime::RaiseError;
// with HaltOnError off a failing public operation (SET_INDEX_TO, FIND,
// Index_On, MakeIndex, CloseIndexes, LoadNode, ReadNode, and every hook the
// data-file layer calls) is abandoned at the failure and returns with
// ErrorCode set. A file whose tree is inconsistent (links outside 1..N,
// circles, parent links that disagree) ends in error 222 naming the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "index/format.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "runtime/runtime.h"

namespace idx {

inline constexpr int kOrders = 16;       // order slots 1..16 per work area
inline constexpr int kAreas = 32;        // work areas 1..32 in the table
inline constexpr int kIndexAreas = 31;   // areas that own indexes (32 is never used)
inline constexpr int kCacheSlots = 256;  // node n of order 1 lives in slot n - 1
inline constexpr int kCacheBytes = kCacheSlots * kNodeBufferSize;  // 30,976
inline constexpr int kSoundexLength = 4;
inline constexpr int kControlBytes = 292;    // memory asked for per open index
inline constexpr int32_t kEndNode = -1;      // node number of the end position
extern const char* const kTempSortFileName;  // "843~~567.$$$", in the current directory

// Returns the key text (CP437, up to 255 characters) of the record now in the
// work area's record buffer.
using KeyFunction = std::string (*)();

// Where a key function's text lies in the stored record of the current work
// area, when it is one stretch of it: offset and length in bytes. The place
// function answers false when it cannot say (another buffer, another field
// layout); the build then loads every record and calls the key function.
struct KeyPlace {
  std::size_t offset = 0;
  std::size_t length = 0;
};
using KeyPlaceFunction = bool (*)(KeyPlace& place);
struct KeyPlaceEntry {
  KeyFunction key = nullptr;
  KeyPlaceFunction place = nullptr;
};
inline constexpr int kKeyPlaces = 8;

// One open index (work area, order).
struct IndexControl {
  platform::File file;    // R-byte records
  std::string fileName;   // the expanded name used at open (file name in upper case)
  uint8_t keyLength = 0;  // K
  bool descending = false;
  KeyFunction keyFunction = nullptr;
  int recordSize = 0;  // R = K + 21
  IndexHeader header;
  NodeBuffer ownNode{};
  platform::Block<uint8_t[]> savedKey;  // K + 1 bytes: length byte, then the key
  NodeBuffer* currentNode = nullptr;    // own buffer, a NodeCache slot or the WorkNode
  bool bofFlag = false;
  bool eofFlag = false;
  bool soundex = false;
  // Net steps taken by IndexNext/IndexPrev since the index was last
  // positioned; a correct tree never lets it pass the node count, so a
  // damaged tree whose links run in a circle is caught.
  int64_t walk = 0;
  // The file's bytes mapped for reading (nullptr: positioned reads).
  const uint8_t* mapping = nullptr;
  std::size_t mappingSize = 0;
};

// Per work area, owned by its order-1 index.
struct AreaNodes {
  platform::Block<NodeBuffer[]> nodeCache;  // kCacheSlots buffers, or none
  platform::Block<NodeBuffer> workNode;     // the end position
};
// The cache is asked for, and counted, as kCacheBytes.
static_assert(sizeof(NodeBuffer) * kCacheSlots == kCacheBytes);

// A build in progress (build.cpp).
struct Build {
  bool active = false;
  std::string fileName;
  platform::File file;
  // The file is written under a name of its own and takes its real name only
  // when it is whole: a build that is cut short (a crash, a kill, a power
  // failure) leaves no index that the next start would take as built.
  std::string partName;
  bool fileCreated = false;
  platform::File temp;
  std::string tempName;
  bool tempCreated = false;
  platform::Block<uint8_t[]> control;  // the build's control record (memory asked for)

  KeyFunction keyFunction = nullptr;
  bool soundex = false;
  bool descending = false;
  int K = 0, R = 0, E = 0;
  int32_t N = 0;

  // Sort pages: S slots of P bytes holding Q entries each. The budget gives
  // budgetSlots, at most ten; without LimitSortMemory, and when free memory
  // allows, every page gets a slot of its own (S is the page count) and no
  // page goes to the temporary file, which is still made when the pages
  // outgrow the budget, so that it is there exactly when it would be.
  int S = 0, budgetSlots = 0;
  int64_t P = 0, Q = 0;
  std::vector<platform::Block<uint8_t[]>> slot;
  std::vector<int64_t> slotPage;
  std::vector<char> slotChanged;
  std::vector<int> pageSlot;  // page -> slot, or -1 when it is in the file
  platform::Block<uint8_t[]> pivot;
  platform::Block<uint8_t[]> spare;
  int64_t fillPage = 0, fillPos = 0, count = 0;
  // Without LimitSortMemory, when free memory holds them: all entries one
  // after the other in one block instead of pages, sorted on several threads.
  platform::Block<uint8_t[]> entries;

  // The nodes go out in the order of their numbers through a block of
  // blockNodes nodes; blockFirst is the number of its first one.
  platform::Block<uint8_t[]> block;
  std::size_t blockNodes = 0, blockFill = 0;
  int32_t blockFirst = 1;
  int64_t lastFetchedPage = -1;  // page of the sorted entry the tree took last
  // A mapping of the index file that the tree is written into.
  uint8_t* mapped = nullptr;
  std::size_t mappedSize = 0;

  // The threads that help an in-memory build (taking the keys and sorting
  // them, writing the tree) beside the one that shows its progress. The
  // build holds them so that wherever it ends, they are joined before its
  // memory goes: where a step waits for them, and when an error or a halt
  // abandons it.
  std::vector<std::jthread> helpers;
};

// The layer's state, in one place.
struct IndexState {
  platform::Block<IndexControl> table[kAreas + 1][kOrders + 1];  // [area][order], 1-based
  AreaNodes areas[kAreas + 1];
  bool Found = false;              // the last FIND found a visible record
  bool ShowIndexProgress = false;  // the build writes progress lines
  bool UseMapping = true;          // node reads may copy from a mapping of the file
  // The build keeps its sort pages within the budget of 589,824 bytes and
  // pages out to the temporary file beyond it. Off (the default): when the
  // free memory holds all pages, each gets a slot and the same sort runs
  // without paging; the index file is the same either way.
  bool LimitSortMemory = false;
  // Threads that sort and write the tree of an in-memory build beside the
  // calling thread, which shows the progress: 0, one less than the machine
  // has cores (at least one, at most 16); 1, none: the calling thread does
  // all; n, n threads. The files are the same.
  int SortThreads = 0;
  // Where the registered key functions find their text in the stored record.
  KeyPlaceEntry keyPlaces[kKeyPlaces];
  int operationDepth = 0;  // nesting of public operations (the recovery point)
  uint64_t nodeLoads = 0;  // LoadNode calls (a damaged tree must stay bounded)
  uint64_t nodeReads = 0;  // nodes read from a file
  Build build;
};
extern IndexState state;

// Start of the layer: closes what a previous start left open, empties the
// table, chains the exit handler (closes all indexes of areas 1..31 and any
// build in progress), registers the hooks with the data-file layer and sets
// IndexLayerPresent.
void Start();

// --- Opening, caching and closing (open.cpp).
// Opens FileName (with the option words " NOCACHE", " SOUNDEX", " DESCENDING"
// in any case and order) in slot order (1..16) of the current work area; a
// blank name only closes the slot.
void SET_INDEX_TO(KeyFunction keyFunction, const std::string& fileName, int order);
void OpenIndexFile(KeyFunction keyFunction, std::string fileName, int order, bool cache,
                   bool soundex, bool descending);
// Positions the open index of slot order of the current work area as
// closing and opening it again would, on the file it has open: a name that
// has meanwhile gone to another file (an import) does not change the index.
void ReopenIndex(int order);
void CloseIndex(int area, int order);
void CloseIndexes();                   // all 16 slots of the current work area
std::string IndexFileName(int order);  // empty when the slot is free
// The control of a slot of the current work area, or nullptr.
IndexControl* Control(int order);
// True when slot order of the current work area holds a plain index of
// keyFunction over every record of the data file: keys of keyLength bytes in
// ascending order with no option that changes them, one entry for each
// record, and none of them passed over by navigation. A walk through it
// then visits each record once, in the byte order of its key as the key
// function gives it, so that a caller may read the records in any order and
// sort them by that key instead.
bool PlainOrder(int order, KeyFunction keyFunction, int keyLength);
std::string MakeKey(int area, int order);
std::string SoundexCode(const std::string& text);
std::string ComplementKey(const std::string& text);
void LoadNode(int32_t node, int order);  // makes it the CurrentNode (current area)
void ReadNode(int area, int order, int32_t node, NodeBuffer& buffer);
// The key of the current record as last saved by SaveKeys.
std::string SavedKey(int order);

// --- Search and navigation on the master index (search.cpp).
void FIND(const std::string& key);
bool IndexActive();
int32_t IndexFirst();
int32_t IndexLast();
int32_t IndexNext();  // record numbers; 0 after an abandoned failure
int32_t IndexPrev();
bool IndexEof();
void SetIndexBof();
void SetIndexEof();
void IndexSync();
void SaveKeys();

// --- Building (build.cpp).
// Builds FileName (options as for SET_INDEX_TO) for the data file of the
// current work area and opens it as order 1.
void Index_On(KeyFunction keyFunction, const std::string& fileName);
void MakeIndex(KeyFunction keyFunction, const std::string& fileName);
void ShowIndexProgress();  // switches the progress lines on
// Lets the build take the keys of `key` straight from the stored records
// (the data-file layer's StoredRecords) where `place` finds them.
void SetKeyPlace(KeyFunction key, KeyPlaceFunction place);

}  // namespace idx
