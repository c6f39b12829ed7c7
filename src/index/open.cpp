// Opening, caching and closing index files; reading nodes; the layer's start,
// its exit handler and the recovery point of its public operations.
#include <sys/mman.h>

#include "index/internal.h"
#include "platform/memory.h"
#include "runtime/errors.h"
#include "runtime/hooks.h"
#include "runtime/runtime.h"

namespace idx {

IndexState state;
const char* const kTempSortFileName = "843~~567.$$$";

// --- Failures and the data-file layer.

void Fail(uint16_t code, const std::string& text) {
  runtime::RaiseError(code, text);
  throw Abandon{};
}

void CheckDataError() {
  if (runtime::state.errors.ErrorCode != 0) throw Abandon{};
}

int32_t DataRecNo() {
  return runtime::state.registry.DataLayerPresent && runtime::state.registry.data.RecNo
             ? runtime::state.registry.data.RecNo()
             : 0;
}
int32_t DataRecCount() {
  return runtime::state.registry.DataLayerPresent && runtime::state.registry.data.RecCount
             ? runtime::state.registry.data.RecCount()
             : 0;
}
void DataGO(int32_t recno) {
  if (!runtime::state.registry.DataLayerPresent || !runtime::state.registry.data.GO) return;
  runtime::state.registry.data.GO(recno);
  CheckDataError();
}
std::string DataDbfName() {
  return runtime::state.registry.DataLayerPresent && runtime::state.registry.data.DbfName
             ? runtime::state.registry.data.DbfName()
             : std::string();
}
bool DataRecordVisible() {
  return !runtime::state.registry.DataLayerPresent || !runtime::state.registry.data.RecordVisible ||
         runtime::state.registry.data.RecordVisible();
}
void DataSpinnerStep() {
  if (runtime::state.registry.DataLayerPresent && runtime::state.registry.data.SpinnerStep)
    runtime::state.registry.data.SpinnerStep();
}

// --- Slots and nodes.

Ix Slot(int order) {
  int area = runtime::state.registry.CurrentArea;
  if (area < 1 || area > kAreas || order < 1 || order > kOrders) return Ix{nullptr, area, order};
  return Ix{state.table[area][order].get(), area, order};
}

IndexControl* Control(int order) {
  return Slot(order).c;
}

bool PlainOrder(int order, KeyFunction keyFunction, int keyLength) {
  const IndexControl* c = Control(order);
  if (!c || c->keyFunction != keyFunction || c->keyLength != keyLength) return false;
  if (c->descending || c->soundex) return false;
  if (!runtime::state.registry.DataLayerPresent || !runtime::state.registry.data.EveryRecordVisible)
    return false;
  return c->header.recordCount == DataRecCount() &&
         runtime::state.registry.data.EveryRecordVisible();
}

std::string IndexFileName(int order) {
  IndexControl* c = Control(order);
  return c ? c->fileName : std::string();
}

const NodeBuffer& Current(const Ix& ix) {
  return *ix.c->currentNode;
}

std::string DeleteIndexesHint() {
  return "\r\n" +
         std::string(cp437("Die Indexdateien löschen: der nächste Start erstellt sie neu."));
}

void Damaged(const IndexControl& c) {
  Fail(222, cp437("Beschädigte Indexdatei. ") + std::string("\r\n") +
                cp437("Ungültige Verknüpfung der Knoten in ") + c.fileName + DeleteIndexesHint());
}

void LengthDamaged(const std::string& fileName) {
  Fail(222, cp437("Beschädigte Indexdatei. ") + std::string("\r\n") +
                cp437("Die Länge der Datei passt nicht zu ihrem Kopf: ") + fileName +
                DeleteIndexesHint());
}

namespace {

void ReadInto(int area, int order, int32_t node, NodeBuffer& buffer) {
  IndexControl* c = (area >= 1 && area <= kAreas && order >= 1 && order <= kOrders)
                        ? state.table[area][order].get()
                        : nullptr;
  if (!c) return;
  ++state.nodeReads;
  auto failed = [c](int code) {
    Fail(uint16_t(code), "Fehler beim Lesen der Indexdatei: " + c->fileName);
  };
  auto size = static_cast<std::size_t>(c->recordSize);
  if (size > sizeof buffer.bytes) size = sizeof buffer.bytes;
  uint64_t offset = uint64_t(node) * uint64_t(c->recordSize);
  if (c->mapping) {
    if (offset + size > c->mappingSize) failed(100);
    std::memcpy(buffer.bytes, c->mapping + offset, size);
    return;
  }
  std::size_t got = 0;
  int rc = platform::ReadAt(c->file, offset, buffer.bytes, size, &got);
  if (rc != 0) failed(rc);
  if (got < size) failed(100);
}

// A node read from the file must be the node asked for and its fields must
// stay inside the tree; anything else is a damaged file.
bool NodeSound(const IndexControl& c, const NodeBuffer& n, int32_t number) {
  int32_t limit = NodeLimit(c);
  int32_t record = NodeRecord(n);
  bool recordOk =
      c.header.recordCount > 0 ? record >= 1 && record <= c.header.recordCount : record == 0;
  auto link = [limit](int32_t v) { return v >= 0 && v <= limit; };
  return NodeNumber(n) == number && NodeKeyLength(n) == c.keyLength && recordOk &&
         link(NodeRight(n)) && link(NodeLeft(n)) && link(NodeParent(n)) &&
         (number != 1 || NodeParent(n) == 0);
}

}  // namespace

void ReadNode(int area, int order, int32_t node, NodeBuffer& buffer) {
  Guarded([&] { ReadInto(area, order, node, buffer); });
}

void Load(const Ix& ix, int32_t node) {
  ++state.nodeLoads;
  IndexControl& c = *ix.c;
  if (node == kEndNode) {
    NodeBuffer* work = state.areas[ix.area].workNode.get();
    if (!work) {
      // Only the master index has an end position; any other order keeps
      // one in its own buffer.
      work = &c.ownNode;
      MakeNode(*work, 0, kEndNode, 0, 0, 0, nullptr, 0);
    }
    c.currentNode = work;
    return;
  }
  if (node == 0) {
    Fail(254, cp437("Ungültige Knotennummer (0) im DBF Arbeitsbereich ") + Decimal(ix.area) +
                  ", Order " + Decimal(ix.order) + " " + c.fileName);
  }
  if (node < 0 || node > NodeLimit(c)) Damaged(c);
  NodeBuffer* cache = ix.order == 1 ? state.areas[ix.area].nodeCache.get() : nullptr;
  if (cache && node <= kCacheSlots) {
    NodeBuffer& slot = cache[node - 1];
    if (NodeNumber(slot) == 0) {
      ReadInto(ix.area, ix.order, node, slot);
      if (!NodeSound(c, slot, node)) {
        PutLong(slot.bytes + kNodeNumber, 0);  // not loaded after all
        Damaged(c);
      }
    }
    c.currentNode = &slot;
    return;
  }
  ReadInto(ix.area, ix.order, node, c.ownNode);
  c.currentNode = &c.ownNode;
  if (!NodeSound(c, c.ownNode, node)) Damaged(c);
}

void LoadNode(int32_t node, int order) {
  Guarded([&] {
    Ix ix = Slot(order);
    if (!ix.c) return;
    Load(ix, node);
    ix.c->walk = 0;  // a new position to count steps from
  });
}

void SetEndPosition(const Ix& ix, int32_t parent) {
  Load(ix, kEndNode);
  MakeNode(*ix.c->currentNode, 0, kEndNode, 0, 0, parent, nullptr, 0);
  ix.c->walk = 0;
}

// --- Releasing a slot.

namespace {

void Unmap(IndexControl& c) {
  if (c.mapping) munmap(const_cast<uint8_t*>(c.mapping), c.mappingSize);
  c.mapping = nullptr;
  c.mappingSize = 0;
}

void MapFile(IndexControl& c) {
  uint64_t size = 0;
  if (!state.UseMapping || platform::FileSize(c.file, &size) != 0 || size == 0) return;
  void* p = mmap(nullptr, size, PROT_READ, MAP_SHARED, c.file.fd, 0);
  if (p == MAP_FAILED) return;
  c.mapping = static_cast<const uint8_t*>(p);
  c.mappingSize = size;
}

// Frees the slot's buffers and the control, closes its file; returns the
// platform's result of closing (0 when no file was open).
int ReleaseSlot(int area, int order) {
  platform::Block<IndexControl>& c = state.table[area][order];
  if (!c) return 0;
  if (order == 1) state.areas[area] = AreaNodes{};
  Unmap(*c);
  int rc = c->file.fd >= 0 ? platform::CloseFile(c->file) : 0;
  c.reset();
  return rc;
}

void ExitHandler() {
  AbandonBuild();
  // The program is ending: what closing leaves in ErrorCode goes nowhere,
  // and the code of a halt in progress stays as it was.
  uint16_t savedCode = runtime::state.errors.ErrorCode;
  uint8_t savedArea = runtime::state.registry.CurrentArea;
  for (int area = 1; area <= kIndexAreas; ++area) {
    runtime::state.registry.CurrentArea = uint8_t(area);
    CloseIndexes();
  }
  runtime::state.registry.CurrentArea = savedArea;
  runtime::state.errors.ErrorCode = savedCode;
}

}  // namespace

void CloseIndex(int area, int order) {
  Guarded([&] {
    if (area < 1 || area > kAreas || order < 1 || order > kOrders) return;
    const IndexControl* c = state.table[area][order].get();
    if (!c) return;
    std::string name = c->fileName;
    int rc = ReleaseSlot(area, order);
    if (rc != 0) Fail(uint16_t(rc), cp437("Fehler beim Schließen der Indexdatei: ") + name);
  });
}

void CloseIndexes() {
  PublicOperation op;
  bool savedHalt = runtime::state.errors.HaltOnError;
  runtime::state.errors.HaltOnError = false;
  runtime::state.errors.ErrorCode = 0;
  int area = runtime::state.registry.CurrentArea;
  // A file that fails to close must not keep the others open; the failure
  // stays in ErrorCode (a later successful close does not clear it).
  for (int order = 1; order <= kOrders; ++order) {
    try {
      CloseIndex(area, order);
    } catch (const Abandon&) {
    }
  }
  runtime::state.errors.HaltOnError = savedHalt;
}

// --- Opening.

void SET_INDEX_TO(KeyFunction keyFunction, const std::string& fileName, int order) {
  Guarded([&] {
    runtime::state.errors.ErrorCode = 0;
    if (order < 1 || order > kOrders) {
      Fail(220, cp437("Indexdatei-Anordnungsparameter außer Reichweite [Set_Index_To(<>,") +
                    fileName + "," + Decimal(order) + ")]");
    }
    if (Slot(order).c) {
      CloseIndex(runtime::state.registry.CurrentArea, order);
      if (runtime::state.errors.ErrorCode != 0) throw Abandon{};
    }
    if (Blank(fileName)) return;
    NameOptions options = TakeOptions(fileName);
    const std::string& name = options.name;
    std::string where = " [SET_INDEX_TO(<>," + name + "," + Decimal(order) + ")]";
    if (!keyFunction) {
      Fail(220, cp437("Versuch die Indexdatei mit NIL-Zeiger zu öffnen.") + where);
    }
    std::string dbfName = DataDbfName();
    if (dbfName.empty()) {
      Fail(215, cp437("Versuch die Indexdatei ") + name +
                    cp437(" ohne offene DBF Datei zu öffnen.") + where);
    }
    OpenIndexFile(keyFunction, name, order, options.cache, options.soundex, options.descending);
    if (runtime::state.errors.ErrorCode == 0 && Slot(order).c) SaveKeys();
  });
}

namespace {

// The index on its first key (the placeholder of an empty one) and, for the
// master index, the data file on the first visible record in key order.
void PositionAsOpened(const Ix& ix, int32_t recCount) {
  IndexControl* c = ix.c;
  std::string key = MakeKeyOf(ix);
  if (key.size() != c->keyLength) {
    Fail(216, KeyLengthText(c->keyLength, key) + c->fileName + " [Set_Index_To]");
  }
  c->bofFlag = c->header.firstRecord == 0;
  c->eofFlag = c->header.lastRecord == 0;
  if (recCount == 0) {
    Load(ix, 1);
  } else {
    int32_t record = FirstOf(ix);
    if (ix.order == 1) {
      DataGO(record);
      while (!DataRecordVisible() && !c->eofFlag) {
        record = NextOf(ix);
        DataGO(record);
      }
    }
  }
  SaveKeyOf(ix, MakeKeyOf(ix));
}

// An index file is open once: its name is refused for another area or
// order, and the slot asked for must be free.
void RefuseSecondOpening(int area, int order, const std::string& name) {
  const std::string upper = UpperCase(name);
  for (int a = 1; a <= kIndexAreas; ++a) {
    for (int o = 1; o <= kOrders; ++o) {
      const IndexControl* other = state.table[a][o].get();
      if (!other || (a == area && o == order) || UpperCase(other->fileName) != upper) continue;
      std::string thisDbf = DataDbfName();
      runtime::state.registry.CurrentArea = uint8_t(a);
      std::string otherDbf = DataDbfName();
      runtime::state.registry.CurrentArea = uint8_t(area);
      Fail(220, cp437("Indexdatei bereits geöffnet: ") + name + cp437(" für ") + otherDbf + "\n\r" +
                    cp437("Versuch Indexdatei gleichen Namens zu öffnen für ") + thisDbf +
                    ". [Index_On]");
    }
  }
  if (state.table[area][order]) {
    Fail(254, "Interner Fehler: IND-Zeiger bereits zugewiesen L:1145.");
  }
}

std::string NoMemoryToOpen(const std::string& name) {
  return cp437("Zu wenig Speicher zum Öffnen der Indexdatei: ") + name;
}

// The file's control record, in its slot of the table. Opened once, by name,
// for reading: the header, the length and the nodes all come from this one
// file, whatever takes its name meanwhile.
IndexControl* OpenControl(const std::string& name, int area, int order) {
  platform::File file;
  int rc = platform::OpenFile(name, file);
  if (rc != 0) Fail(uint16_t(rc), cp437("Unfähig die Indexdatei: ") + name + cp437(" zu öffnen"));
  if (platform::MaxAvail() <= std::size_t(kControlBytes)) {
    platform::CloseFile(file);
    Fail(217, NoMemoryToOpen(name));
  }
  platform::Block<IndexControl> control = platform::New<IndexControl>();
  if (!control) {
    platform::CloseFile(file);
    Fail(217, NoMemoryToOpen(name));
  }
  IndexControl* c = control.get();
  c->fileName = name;
  c->file = file;
  state.table[area][order] = std::move(control);
  return c;
}

// The area's work node and, when asked for and there is room, its node
// cache: the first order of an area brings them.
void TakeNodeBuffers(int area, bool cache, const std::string& name) {
  if (platform::MaxAvail() <= sizeof(NodeBuffer)) Fail(217, NoMemoryToOpen(name));
  if (state.areas[area].nodeCache) {
    Fail(254, "Interner Fehler: Cache bereits zugewiesen  (L1275).");
  }
  platform::Block<NodeBuffer> work = platform::New<NodeBuffer>();  // zeroed
  if (!work) Fail(217, NoMemoryToOpen(name));
  state.areas[area].workNode = std::move(work);
  if (cache && platform::MaxAvail() > std::size_t(kCacheBytes)) {
    platform::Block<NodeBuffer[]> nodes = platform::NewArray<NodeBuffer>(kCacheSlots);
    if (nodes) std::memset(nodes.get(), 0, kCacheBytes);
    state.areas[area].nodeCache = std::move(nodes);
  }
}

// Reads the header and takes the saved key's buffer; returns whether the
// file has the length a build gives a file with this header: the header
// record and one record per node.
bool ReadHeader(IndexControl& c, const std::string& name) {
  const std::string readFailed = "Fehler beim Lesen der Indexdatei: " + name;
  std::size_t got = 0;
  int rc = platform::ReadAt(c.file, 0, c.ownNode.bytes, kHeaderSize, &got);
  if (rc != 0) Fail(uint16_t(rc), readFailed);
  // A header cut short is a file cut short (a power failure before the
  // build was made durable, a disk that filled up).
  if (got < std::size_t(kHeaderSize)) LengthDamaged(name);
  c.header = DecodeHeader(c.ownNode.bytes);
  c.recordSize = c.header.keyLength + kNodeFieldsSize;
  c.keyLength = c.header.keyLength;
  uint64_t size = 0;
  rc = platform::FileSize(c.file, &size);
  if (rc != 0) Fail(uint16_t(rc), readFailed);
  const bool lengthAgrees = size == uint64_t(int64_t(NodeLimit(c)) + 1) * uint64_t(c.recordSize);

  if (platform::MaxAvail() <= std::size_t(c.keyLength) + 1) Fail(217, NoMemoryToOpen(name));
  c.savedKey = platform::NewArray<uint8_t>(std::size_t(c.keyLength) + 1);
  if (!c.savedKey) Fail(217, NoMemoryToOpen(name));
  c.savedKey[0] = 0;
  return lengthAgrees;
}

// The header must be of this version and agree with the data file and with
// the file's length; returns the data file's record count.
int32_t CheckHeader(IndexControl& c, const std::string& name, bool lengthAgrees) {
  // No writer leaves the signature zero: a header of zero bytes is one that
  // was lost (blocks allocated but never written), not another version.
  if (c.header.signature == 0 && !lengthAgrees) LengthDamaged(name);
  if (c.header.signature != kIndexSignature) Fail(223, "Inkorrekte Indexversion: " + name);
  c.currentNode = &c.ownNode;
  std::string dbfName = DataDbfName();
  int32_t recCount = DataRecCount();
  if (c.header.recordCount != recCount) {
    Fail(222, cp437("Beschädigte Indexdatei. ") + std::string("\r\n") +
                  cp437("Unstimmigkeit beim Datensatz-Zählen zwischen ") + name + " und " +
                  dbfName);
  }
  // Nodes of longer keys would not fit the node buffers.
  if (c.keyLength > kMaxKeyLength) Damaged(c);
  if (!lengthAgrees) LengthDamaged(name);
  const int32_t count = c.header.recordCount;
  auto recordOk = [count](int32_t r) { return count > 0 ? r >= 1 && r <= count : r == 0; };
  if (!recordOk(c.header.firstRecord) || !recordOk(c.header.lastRecord)) Damaged(c);
  return recCount;
}

void OpenSteps(KeyFunction keyFunction, const std::string& requested, int order, bool cache,
               bool soundex, bool descending) {
  const int area = runtime::state.registry.CurrentArea;
  if (area < 1 || area > kIndexAreas || order < 1 || order > kOrders) return;
  // The name is completed before it is expanded, so that a long directory
  // does not cut the extension off.
  const std::string name = platform::ExpandPath(runtime::DefaultExt(requested, "IND"));
  RefuseSecondOpening(area, order, name);
  IndexControl* c = OpenControl(name, area, order);
  try {
    if (order == 1) TakeNodeBuffers(area, cache, name);
    c->soundex = soundex;
    c->descending = descending;
    c->keyFunction = keyFunction;
    const bool lengthAgrees = ReadHeader(*c, name);
    const int32_t recCount = CheckHeader(*c, name, lengthAgrees);
    MapFile(*c);
    PositionAsOpened(Ix{c, area, order}, recCount);
  } catch (...) {
    // The exit handler may already have closed everything (a halt).
    if (state.table[area][order].get() == c) ReleaseSlot(area, order);
    throw;
  }
}

}  // namespace

void OpenIndexFile(KeyFunction keyFunction, std::string fileName, int order, bool cache,
                   bool soundex, bool descending) {
  Guarded([&] { OpenSteps(keyFunction, fileName, order, cache, soundex, descending); });
}

void ReopenIndex(int order) {
  Guarded([&] {
    runtime::state.errors.ErrorCode = 0;
    Ix ix = Slot(order);
    if (!ix.c) return;
    PositionAsOpened(ix, DataRecCount());
    SaveKeys();
  });
}

// --- Start.

void Start() {
  for (int area = 1; area <= kAreas; ++area) {
    for (int order = 1; order <= kOrders; ++order) ReleaseSlot(area, order);
  }
  bool keepMapping = state.UseMapping;
  state = IndexState{};
  state.UseMapping = keepMapping;
  platform::AddExitHandler(ExitHandler);
  runtime::IndexHooks& h = runtime::state.registry.index;
  h.IndexActive = IndexActive;
  h.IndexFirst = IndexFirst;
  h.IndexLast = IndexLast;
  h.IndexNext = IndexNext;
  h.IndexPrev = IndexPrev;
  h.IndexEof = IndexEof;
  h.SetIndexBof = SetIndexBof;
  h.SetIndexEof = SetIndexEof;
  h.IndexSync = IndexSync;
  h.SaveKeys = SaveKeys;
  h.CloseIndexes = CloseIndexes;
  h.Found = &state.Found;
  runtime::state.registry.IndexLayerPresent = true;
}

}  // namespace idx
