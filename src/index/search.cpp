// Key search and navigation in key order. Every walk is bounded by the node
// count and checks the parent links it follows, so that a damaged file ends
// in error 222 instead of a loop.
#include "index/internal.h"
#include "runtime/errors.h"
#include "runtime/hooks.h"
#include "runtime/runtime.h"

namespace idx {

namespace {

struct KeyCopy {
  uint8_t bytes[kMaxKeyLength];
  int length;
};

KeyCopy CopyKey(const IndexControl& c, const NodeBuffer& n) {
  KeyCopy k;
  k.length = c.keyLength;
  std::memcpy(k.bytes, NodeKey(n), std::size_t(k.length));
  return k;
}

int CompareNodeKey(const IndexControl& c, const NodeBuffer& n, const KeyCopy& k) {
  return CompareKeys(NodeKey(n), c.keyLength, k.bytes, k.length);
}

// The search key against the node's key cut to the search key's length.
int ComparePrefix(const NodeBuffer& n, const std::string& key) {
  return CompareKeys(reinterpret_cast<const uint8_t*>(key.data()), int(key.size()), NodeKey(n),
                     int(key.size()));
}

// Moves to a child and checks that it names the node it came from.
void Descend(const Ix& ix, int32_t child, int64_t& steps) {
  int32_t from = NodeNumber(Current(ix));
  if (++steps > NodeLimit(*ix.c)) Damaged(*ix.c);
  Load(ix, child);
  if (NodeParent(Current(ix)) != from) Damaged(*ix.c);
}

// Moves to the parent and checks that it has the node it came from as a child.
void Climb(const Ix& ix, int64_t& steps) {
  int32_t from = NodeNumber(Current(ix));
  if (++steps > NodeLimit(*ix.c)) Damaged(*ix.c);
  Load(ix, NodeParent(Current(ix)));
  const NodeBuffer& p = Current(ix);
  if (NodeLeft(p) != from && NodeRight(p) != from) Damaged(*ix.c);
}

void Stepped(const Ix& ix, int delta) {
  IndexControl& c = *ix.c;
  c.walk += delta;
  if (c.walk > NodeLimit(c) || -c.walk > NodeLimit(c)) Damaged(c);
}

void SaveKeysOfArea() {
  // Called for every record the data file moves to: the slots are read from
  // the table directly.
  const int area = runtime::state.registry.CurrentArea;
  if (area < 1 || area > kAreas) return;
  const platform::Block<IndexControl>* slots = state.table[area];
  for (int order = 1; order <= kOrders; ++order) {
    if (!slots[order]) continue;
    Ix ix{slots[order].get(), area, order};
    std::string key = MakeKeyOf(ix);
    if (key.size() != ix.c->keyLength) {
      Fail(216, KeyLengthText(ix.c->keyLength, key) + ix.c->fileName + " [REPLACE/APPEND]");
    }
    SaveKeyOf(ix, key);
  }
}

struct SearchMode {
  bool boundary = false;  // a miss stays on the last node visited
  bool quiet = false;     // the data file is not touched
  bool transform = true;  // the key is turned into a stored key first
};

// FIND on any index; returns whether it found (and, unless quiet, whether a
// visible record was reached).
bool Search(const Ix& ix, std::string key, SearchMode mode) {
  IndexControl& c = *ix.c;
  runtime::state.errors.ErrorCode = 0;  // every search starts afresh, as FIND does
  const int32_t start = NodeNumber(Current(ix));
  c.walk = 0;
  Load(ix, 1);
  int32_t lastVisited = NodeRecord(Current(ix)) != 0 ? 1 : start;
  if (mode.transform) key = TransformKey(c, key);
  if (key.size() > c.keyLength) key.resize(c.keyLength);

  bool found = false;
  int64_t steps = 0;
  for (;;) {
    const NodeBuffer& n = Current(ix);
    int cmp = ComparePrefix(n, key);
    if (cmp == 0) {
      found = true;
      break;
    }
    int32_t next = cmp > 0 ? NodeRight(n) : NodeLeft(n);
    if (next == 0) break;
    Descend(ix, next, steps);
    if (NodeRecord(Current(ix)) != 0) lastVisited = next;
  }

  if (!found) {
    Load(ix, mode.boundary ? lastVisited : start);
  } else {
    // Back to the first entry with this prefix.
    for (;;) {
      int32_t before = NodeNumber(Current(ix));
      PrevOf(ix);
      if (NodeNumber(Current(ix)) == before) break;
      if (ComparePrefix(Current(ix), key) != 0) {
        NextOf(ix);
        break;
      }
    }
    if (ix.order == 1 && !mode.quiet) {
      int32_t record = NodeRecord(Current(ix));
      bool visible = false;
      for (;;) {
        int32_t before = NodeNumber(Current(ix));
        DataGO(record);
        if (DataRecordVisible()) {
          visible = true;
          break;
        }
        record = NextOf(ix);
        if (NodeNumber(Current(ix)) == before) break;
        if (ComparePrefix(Current(ix), key) != 0) break;
      }
      found = visible;
      SaveKeysOfArea();
    }
  }
  c.walk = 0;

  if (!found && !mode.quiet) {
    DataGO(DataRecCount() + 1);
    LastOf(ix);
    c.eofFlag = true;
    SetEndPosition(ix, NodeNumber(Current(ix)));
  }
  return found;
}

// The leftmost (toward < 0) or rightmost node.
int32_t Outermost(const Ix& ix, bool left) {
  IndexControl& c = *ix.c;
  runtime::state.errors.ErrorCode = 0;  // a search, like FIND
  state.Found = false;
  Load(ix, 1);
  int64_t steps = 0;
  for (;;) {
    const NodeBuffer& n = Current(ix);
    int32_t next = left ? NodeLeft(n) : NodeRight(n);
    if (next == 0) break;
    Descend(ix, next, steps);
  }
  c.walk = 0;
  c.bofFlag = c.header.firstRecord == 0;
  c.eofFlag = c.header.lastRecord == 0;
  return NodeRecord(Current(ix));
}

// One step in key order; forward is IndexNext, backward IndexPrev.
int32_t Step(const Ix& ix, bool forward) {
  IndexControl& c = *ix.c;
  const NodeBuffer& here = Current(ix);
  int32_t record = NodeRecord(here);
  if (DataRecCount() == 0) {
    c.eofFlag = true;
    c.bofFlag = true;
    return record;
  }
  if (NodeNumber(here) == kEndNode) {
    // After the last key: forward stays, backward returns to the last key.
    c.bofFlag = false;
    c.eofFlag = forward;
    if (forward) return record;
    Load(ix, NodeParent(here));
    c.walk = 0;
    return NodeRecord(Current(ix));
  }
  if (forward) {
    c.eofFlag = record == c.header.lastRecord;
    c.bofFlag = false;
    if (c.eofFlag) return record;
  } else {
    c.bofFlag = record == c.header.firstRecord;
    c.eofFlag = false;
    if (c.bofFlag) return record;
  }

  const int32_t start = NodeNumber(here);
  int64_t steps = 0;
  int32_t inner = forward ? NodeRight(here) : NodeLeft(here);
  if (inner != 0) {
    Descend(ix, inner, steps);
    for (;;) {
      int32_t outer = forward ? NodeLeft(Current(ix)) : NodeRight(Current(ix));
      if (outer == 0) break;
      Descend(ix, outer, steps);
    }
    Stepped(ix, forward ? 1 : -1);
    return NodeRecord(Current(ix));
  }
  if (NodeParent(here) == 0) return record;

  // Climb to the first ancestor beyond this key: greater going forward (an
  // equal ancestor precedes, because equal keys go right), less or equal
  // going back.
  KeyCopy mine = CopyKey(c, here);
  auto beyond = [&](const NodeBuffer& n) {
    int cmp = CompareNodeKey(c, n, mine);
    return forward ? cmp > 0 : cmp <= 0;
  };
  Climb(ix, steps);
  while (NodeParent(Current(ix)) != 0 && !beyond(Current(ix))) Climb(ix, steps);
  if (beyond(Current(ix))) {
    Stepped(ix, forward ? 1 : -1);
    return NodeRecord(Current(ix));
  }
  Load(ix, start);
  return NodeRecord(Current(ix));
}

}  // namespace

int32_t FirstOf(const Ix& ix) {
  return Outermost(ix, true);
}
int32_t LastOf(const Ix& ix) {
  return Outermost(ix, false);
}
int32_t NextOf(const Ix& ix) {
  return Step(ix, true);
}
int32_t PrevOf(const Ix& ix) {
  return Step(ix, false);
}

void FIND(const std::string& key) {
  Guarded([&] {
    runtime::state.errors.ErrorCode = 0;
    std::string dbfName = DataDbfName();
    if (dbfName.empty()) Fail(215, "[FIND]");
    Ix ix = Slot(1);
    if (!ix.c) {
      Fail(221, cp437("Indexdatei nicht geöffnet. beim Suchen von \"") + key + "\" in " + dbfName +
                    " [FIND]");
    }
    state.Found = false;
    if (key.empty() || DataRecCount() == 0) return;
    state.Found = Search(ix, key, SearchMode{});
  });
}

bool IndexActive() {
  return Slot(1).c != nullptr;
}

int32_t IndexFirst() {
  return Guarded(int32_t(0), [] {
    Ix ix = Slot(1);
    if (!ix.c) Fail(221, cp437("Indexdatei nicht geöffnet. [GoTop/FindFirstRec]"));
    return FirstOf(ix);
  });
}

int32_t IndexLast() {
  return Guarded(int32_t(0), [] {
    Ix ix = Slot(1);
    if (!ix.c) Fail(221, cp437("Indexdatei nicht geöffnet. [GoBottom/FindLastRec]"));
    return LastOf(ix);
  });
}

int32_t IndexNext() {
  return Guarded(int32_t(0), [] {
    Ix ix = Slot(1);
    return ix.c ? NextOf(ix) : int32_t(0);
  });
}

int32_t IndexPrev() {
  return Guarded(int32_t(0), [] {
    Ix ix = Slot(1);
    return ix.c ? PrevOf(ix) : int32_t(0);
  });
}

bool IndexEof() {
  IndexControl* c = Control(1);
  return c && c->eofFlag;
}

void SetIndexBof() {
  if (IndexControl* c = Control(1)) c->bofFlag = true;
}

void SetIndexEof() {
  if (IndexControl* c = Control(1)) c->eofFlag = true;
}

void IndexSync() {
  Guarded([] {
    Ix ix = Slot(1);
    if (!ix.c) return;
    IndexControl& c = *ix.c;
    int32_t recNo = DataRecNo();
    if (recNo > DataRecCount()) {
      LastOf(ix);
      c.eofFlag = true;
      SetEndPosition(ix, NodeNumber(Current(ix)));
      return;
    }
    if (recNo == 0) {
      c.bofFlag = true;
      c.eofFlag = true;
      SetEndPosition(ix, 0);
      return;
    }
    std::string key = MakeKeyOf(ix);
    if (key.size() != c.keyLength) {
      Fail(216, KeyLengthText(c.keyLength, key) + c.fileName + " [GO]");
    }
    SearchMode mode;
    mode.quiet = true;
    mode.transform = false;
    state.Found = Search(ix, key, mode);
    std::string shown = key.substr(0, key.find_last_not_of(' ') + 1);
    std::string tail = "\"" + shown + "\" nicht in Indexdatei: " + c.fileName + ". [GO]";
    if (!state.Found) Fail(212, cp437("Schlüssel: ") + tail);
    // Among equal keys, on to the entry of this record.
    while (ComparePrefix(Current(ix), key) == 0 && NodeRecord(Current(ix)) != recNo) {
      int32_t before = NodeNumber(Current(ix));
      NextOf(ix);
      if (NodeNumber(Current(ix)) == before) break;
    }
    if (ComparePrefix(Current(ix), key) != 0 || NodeRecord(Current(ix)) != recNo) {
      Fail(212, cp437("Datensatz mit Schlüssel: ") + tail);
    }
  });
}

void SaveKeys() {
  Guarded([] { SaveKeysOfArea(); });
}

}  // namespace idx
