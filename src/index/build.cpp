// Building an index: every record's key into the sort (all entries in one
// block when memory holds them, else pages, those that do not fit in memory
// going to a temporary file), an iterative quicksort, and the balanced tree
// written in one pass. With the entries in one block, helper threads take the
// keys, sort them and write the tree while the main thread shows the progress
// of each step in the order of the single-threaded build.
#include <fcntl.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "index/internal.h"
#include "platform/console.h"
#include "platform/held_files.h"
#include "platform/platform.h"
#include "platform/system.h"
#include "platform/video.h"
#include "runtime/errors.h"
#include "runtime/hooks.h"
#include "runtime/runtime.h"

namespace idx {

namespace {

constexpr int64_t kMaxBudget = 589824;  // 90000h bytes of sort pages at most
constexpr int64_t kMaxPage = 65520;
constexpr int64_t kReserve = 2000;  // left free for the rest of the program
// The shorter part is sorted first, so the pending ranges never exceed
// log2 of the entry count; 32 places cover every possible count.
constexpr int kSortStack = 32;
constexpr std::size_t kBlockBytes = 1 << 20;  // about as many bytes of nodes per write
// Trees of this many nodes and more are written on several threads.
constexpr int32_t kMapAt = 65536;

// The build in progress, in the layer's state.
Build& build = state.build;

// What the sort and the tree hold; the helpers that use it are joined.
void ReleaseSortMemory() {
  Build& b = build;
  if (b.mapped) ::munmap(b.mapped, b.mappedSize);
  b.mapped = nullptr;
  b.slot.clear();
  b.pivot.reset();
  b.spare.reset();
  b.entries.reset();
  b.block.reset();
}

void ReleaseMemory() {
  ReleaseSortMemory();
  build.control.reset();
}

void CloseTemp() {
  Build& b = build;
  if (!b.tempCreated) return;
  platform::ReleaseFile(b.temp);
  b.tempCreated = false;
}

// --- Sort pages.

std::string WriteFault() {
  return "Schreibfehler - Speichermedium voll. [Index_On]";
}

void WritePage(int s) {
  Build& b = build;
  int rc = platform::WriteAt(b.temp, uint64_t(b.slotPage[s]) * uint64_t(b.P), b.slot[s].get(),
                             std::size_t(b.P));
  if (rc != 0) Fail(uint16_t(rc), WriteFault());
  b.slotChanged[s] = false;
}

void ReadPage(int s, int64_t page) {
  Build& b = build;
  std::size_t got = 0;
  int rc = platform::ReadAt(b.temp, uint64_t(page) * uint64_t(b.P), b.slot[s].get(),
                            std::size_t(b.P), &got);
  const char* text = "Fehler beim Lesen der Sortier-Seite. [Index_On]";
  if (rc != 0) Fail(uint16_t(rc), text);
  if (got < std::size_t(b.P)) Fail(213, text);
}

// Makes a page resident; the victim is the lowest slot that holds neither of
// the two pages the caller also needs.
int Resident(int64_t page, int64_t keepA, int64_t keepB) {
  Build& b = build;
  int s = b.pageSlot[std::size_t(page)];
  if (s >= 0) return s;
  int victim = 0;
  while (b.slotPage[victim] == keepA || b.slotPage[victim] == keepB) ++victim;
  if (b.slotChanged[victim]) WritePage(victim);
  ReadPage(victim, page);
  if (b.slotPage[victim] >= 0 && b.slotPage[victim] < int64_t(b.pageSlot.size())) {
    b.pageSlot[std::size_t(b.slotPage[victim])] = -1;
  }
  b.slotPage[victim] = page;
  b.pageSlot[std::size_t(page)] = victim;
  b.slotChanged[victim] = false;
  return victim;
}

int64_t PageOf(int64_t i) {
  return i / build.Q;
}

uint8_t* Entry(int64_t i, int64_t keepA, int64_t keepB) {
  Build& b = build;
  int s = Resident(PageOf(i), keepA, keepB);
  return b.slot[s].get() + (i % b.Q) * b.E;
}

// Both files of a build are created new (never through a link someone has
// put in their place): whatever else holds the name is reported by name.
std::string NotAFileText(const std::string& what, const std::string& path) {
  return what + path + cp437(" ist keine gewöhnliche Datei. [Index_On]");
}

void CreateTemp() {
  Build& b = build;
  b.tempName = platform::ExpandPath(kTempSortFileName);
  bool occupied = false;
  // Held while it is in use: a build elsewhere that finds it waits for it
  // instead of taking it for a leftover, even where no lock file can be had.
  int rc = platform::ClaimFile(b.tempName, b.temp, occupied, [] { platform::PresentScreenNow(); });
  if (occupied) Fail(uint16_t(rc), NotAFileText(cp437("Schlüssel-Sortierfehler: "), b.tempName));
  if (rc != 0) Fail(uint16_t(rc), cp437("Schlüssel-Sortierfehler. [Index_On]"));
  b.tempCreated = true;
}

void AddSortEntry(const uint8_t* entry) {
  Build& b = build;
  // Pages beyond the budget, all kept in memory: the file is made all the
  // same (and fails as it would), but nothing is written to it.
  if (b.fillPos == 0 && b.fillPage == b.budgetSlots && b.budgetSlots < b.S) CreateTemp();
  if (b.fillPos == 0 && b.fillPage >= b.S) {
    if (b.fillPage == b.S) {
      CreateTemp();
      for (int s = 0; s + 1 < b.S; ++s) WritePage(s);
    }
    int last = b.S - 1;
    WritePage(last);
    b.pageSlot[std::size_t(b.slotPage[last])] = -1;
    b.slotPage[last] = b.fillPage;
    b.pageSlot[std::size_t(b.fillPage)] = last;
  }
  int s = int(std::min<int64_t>(b.fillPage, b.S - 1));
  std::memcpy(b.slot[s].get() + b.fillPos * b.E, entry, std::size_t(b.E));
  ++b.count;
  if (++b.fillPos == b.Q) {
    b.fillPos = 0;
    ++b.fillPage;
  }
}

// Sort keys: a length byte, K key bytes and two record-number bytes. All
// sort keys of a build have the same length, so the comparison is that of
// CompareKeys done eight bytes at a time (as big-endian numbers).
inline int CompareEntries(const uint8_t* a, const uint8_t* b) {
  if (a[4] != b[4]) return CompareKeys(a + 5, a[4], b + 5, b[4]);
  std::size_t n = a[4];
  a += 5;
  b += 5;
  for (; n >= 8; n -= 8, a += 8, b += 8) {
    uint64_t x, y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    if (x != y) {
      if constexpr (std::endian::native == std::endian::little) {
        x = __builtin_bswap64(x);
        y = __builtin_bswap64(y);
      }
      return x < y ? -1 : 1;
    }
  }
  for (; n > 0; --n, ++a, ++b) {
    if (*a != *b) return *a < *b ? -1 : 1;
  }
  return 0;
}

// A position in the entry sequence with its page and place in the page, so
// that stepping through the entries needs no division.
struct Cursor {
  int64_t i, page, pos;
};

Cursor At(int64_t i) {
  int64_t page = i / build.Q;
  return Cursor{i, page, i - page * build.Q};
}
void Forward(Cursor& c) {
  ++c.i;
  if (++c.pos == build.Q) {
    c.pos = 0;
    ++c.page;
  }
}
void Back(Cursor& c) {
  --c.i;
  if (c.pos-- == 0) {
    c.pos = build.Q - 1;
    --c.page;
  }
}
uint8_t* EntryAt(const Cursor& c, int64_t keepA, int64_t keepB) {
  Build& b = build;
  int s = b.pageSlot[std::size_t(c.page)];
  if (s < 0) s = Resident(c.page, keepA, keepB);
  return b.slot[s].get() + c.pos * b.E;
}

void Swap(const Cursor& i, const Cursor& j, int64_t pm) {
  Build& b = build;
  uint8_t* pi = EntryAt(i, j.page, pm);
  uint8_t* pj = EntryAt(j, i.page, pm);
  std::memcpy(b.spare.get(), pi, std::size_t(b.E));
  std::memcpy(pi, pj, std::size_t(b.E));
  std::memcpy(pj, b.spare.get(), std::size_t(b.E));
  b.slotChanged[b.pageSlot[std::size_t(i.page)]] = true;
  b.slotChanged[b.pageSlot[std::size_t(j.page)]] = true;
}

void QuickSort(int64_t count) {
  Build& b = build;
  int64_t stackLo[kSortStack], stackHi[kSortStack];
  int top = 0;
  stackLo[top] = 0;
  stackHi[top] = count - 1;
  ++top;
  do {
    --top;
    int64_t lo = stackLo[top], hi = stackHi[top];
    while (lo < hi) {
      Cursor i = At(lo), j = At(hi), m = At((lo + hi) / 2);
      EntryAt(i, j.page, m.page);
      EntryAt(j, i.page, m.page);
      std::memcpy(b.pivot.get(), EntryAt(m, i.page, j.page), std::size_t(b.E));
      DataSpinnerStep();
      do {
        while (CompareEntries(EntryAt(i, j.page, m.page), b.pivot.get()) < 0) Forward(i);
        while (CompareEntries(b.pivot.get(), EntryAt(j, i.page, m.page)) < 0) Back(j);
        if (i.i <= j.i) {
          if (i.i != j.i) Swap(i, j, m.page);
          Forward(i);
          Back(j);
        }
      } while (i.i <= j.i);
      if (j.i - lo < hi - i.i) {
        if (i.i < hi) {
          stackLo[top] = i.i;
          stackHi[top] = hi;
          ++top;
        }
        hi = j.i;
      } else {
        if (lo < j.i) {
          stackLo[top] = lo;
          stackHi[top] = j.i;
          ++top;
        }
        lo = i.i;
      }
    }
  } while (top > 0);
}

// --- The tree.

// Sorted entry i (0-based), keeping the page of the last one fetched.
const uint8_t* Sorted(int64_t i) {
  if (i < 0) Fail(254, "Folgenummer kleiner als 0 [MakeIndex/IndexOn]");
  if (i > build.N - 1) Fail(254, cp437("Folgenummer größer als Maximum [MakeIndex/IndexOn]"));
  if (build.entries) return build.entries.get() + std::size_t(i) * std::size_t(build.E);
  const uint8_t* e = Entry(i, build.lastFetchedPage, build.lastFetchedPage);
  build.lastFetchedPage = PageOf(i);
  return e;
}

void WriteNodes(int32_t first, const uint8_t* bytes, std::size_t count) {
  Build& b = build;
  int rc =
      platform::WriteAt(b.file, uint64_t(first) * uint64_t(b.R), bytes, count * std::size_t(b.R));
  if (rc != 0) {
    Fail(uint16_t(rc), "Fehler beim Schreiben der Indexdatei: " + b.fileName + ". [Index_On]");
  }
}

void FlushNodes() {
  Build& b = build;
  if (b.blockFill == 0) return;
  WriteNodes(b.blockFirst, b.block.get(), b.blockFill);
  b.blockFirst += int32_t(b.blockFill);
  b.blockFill = 0;
}

// Nodes arrive in the order of their numbers and leave in blocks.
void WriteNode(const NodeBuffer& node, int32_t number) {
  Build& b = build;
  if (!b.block || number != b.blockFirst + int32_t(b.blockFill)) {
    FlushNodes();
    WriteNodes(number, node.bytes, 1);
    b.blockFirst = number + 1;
    return;
  }
  std::memcpy(b.block.get() + b.blockFill * std::size_t(b.R), node.bytes, std::size_t(b.R));
  if (++b.blockFill == b.blockNodes) FlushNodes();
}

// CR and a running count (right-aligned in width columns) at the start of
// the progress line; written for every record and node, so without a string
// on the heap and, where the count ends before the window's edge, straight
// into its cells: the count's characters in the text colour, the cursor after
// the count and the write noted, as the console's write of "\r" and the count
// does it, without its work for every character.
void ProgressCount(int32_t count, int width) {
  char digits[12];
  int n = 0;
  auto v = static_cast<uint32_t>(count);
  do {
    digits[n++] = char('0' + v % 10);
    v /= 10;
  } while (v != 0);
  char line[32];
  int k = 0;
  for (int pad = width - n; pad > 0; --pad) line[k++] = ' ';
  while (n > 0) line[k++] = digits[--n];
  platform::TextWindow& w = platform::state.textWindow;
  if (w.left + k - 1 >= w.right) {
    // The count reaches the window's edge: the console wraps it.
    char out[33];
    out[0] = '\r';
    std::memcpy(out + 1, line, std::size_t(k));
    platform::ConWrite(std::string_view(out, std::size_t(k) + 1));
    return;
  }
  const int row = w.top + w.cursorRow;
  uint8_t* cells = platform::VideoMemory() + (row * platform::kColumns + w.left) * 2;
  for (int i = 0; i < k; ++i) {
    cells[2 * i] = uint8_t(line[i]);
    cells[2 * i + 1] = w.textAttr;
  }
  w.cursorColumn = k;
  platform::SetHardwareCursor(w.left + k, row);
  platform::NoteScreenWrite();
}

// The key bytes at sorted position i (1-based), from either store.
struct SortedKey {
  const uint8_t* operator()(int64_t i) const { return Sorted(i - 1) + 5; }
};

void WriteRoot(const Subtree& t, NodeBuffer& node) {
  const uint8_t* e = Sorted(t.m - 1);
  MakeNode(node, GetLong(e), t.n, RightNumber(t), LeftNumber(t), t.parent, e + 5, build.K);
  WriteNode(node, t.n);
}

// What the recursive form shows of every node it writes.
void ShowVisit(int32_t n) {
  DataSpinnerStep();
  if (state.ShowIndexProgress) ProgressCount(n, 5);
  if (runtime::state.registry.ScaleStep) runtime::state.registry.ScaleStep();
}

// Writes positions 1..N (sorted order) as the balanced tree. The nodes are
// visited in the order of the recursive form (a node, its left subtree, its
// right subtree), and each visit shows its node as that form does; each node
// is written when it is numbered, so the nodes leave in number order.
void BuildTree() {
  Build& b = build;
  const SortedKey key;
  const std::size_t K = std::size_t(b.K);
  NodeBuffer node;
  build.lastFetchedPage = -1;
  b.blockFirst = 1;
  b.blockFill = 0;
  const Subtree root{1, b.N, RootOf(key, K, 1, b.N), 1, 0, 0, 1};
  WriteRoot(root, node);
  std::vector<Subtree> pending{root};
  while (!pending.empty()) {
    Subtree t = pending.back();
    pending.pop_back();
    Subtree l{}, r{};
    if (t.m > t.lo) {
      l = LeftOf(key, K, t);
      WriteRoot(l, node);
    }
    if (t.m < t.hi) {
      r = RightOf(key, K, t);
      WriteRoot(r, node);
    }
    ShowVisit(t.n);
    if (t.m < t.hi) pending.push_back(r);
    if (t.m > t.lo) pending.push_back(l);
  }
  FlushNodes();
}

// The nodes of the file mapped for writing, nullptr when it is not worth it
// (a small file) or cannot be had, and the nodes are written in blocks. The
// file's blocks are reserved first: a disk that is full then leaves the
// mapping out, and the writes in blocks report it, instead of a fault in the
// middle of the tree.
uint8_t* MapNodes(std::size_t size) {
  Build& b = build;
  if (b.file.fd < 0 || b.N < kMapAt) return nullptr;
  if (::posix_fallocate(b.file.fd, 0, off_t(size)) != 0) return nullptr;
  void* map = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, b.file.fd, 0);
  return map == MAP_FAILED ? nullptr : static_cast<uint8_t*>(map);
}

void PreviousLine() {
  platform::ConGotoXY(1, std::max(1, platform::ConWhereY() - 1));
}

// Where the keys can be taken straight from the stored records: the records
// (nullptr when every record has to be loaded and its key function called),
// the distance between two of them and the key's place in one.
const uint8_t* StoredKeys(KeyPlace& place, std::size_t& stride) {
  Build& b = build;
  if (!runtime::state.registry.DataLayerPresent || !runtime::state.registry.data.StoredRecords)
    return nullptr;
  KeyPlaceFunction find = nullptr;
  for (const KeyPlaceEntry& e : state.keyPlaces) {
    if (e.key == b.keyFunction) find = e.place;
  }
  if (!find || !find(place)) return nullptr;
  if (!b.soundex && place.length != std::size_t(b.K)) return nullptr;
  const uint8_t* stored = runtime::state.registry.data.StoredRecords(&stride);
  if (!stored || place.offset + place.length > stride) return nullptr;
  return stored;
}

// A stored key, transformed, into the entry's key bytes.
void StoredKey(const uint8_t* text, const KeyPlace& place, uint8_t* out) {
  Build& b = build;
  if (b.soundex) {
    std::string key(reinterpret_cast<const char*>(text), std::min<std::size_t>(place.length, 255));
    key = SoundexCode(key);
    std::memcpy(out, key.data(), kSoundexLength);
    return;
  }
  if (b.K > 0) std::memcpy(out, text, std::size_t(b.K));
  if (b.descending) {
    for (int i = 0; i < b.K; ++i) out[i] = uint8_t(255 - out[i]);
  }
}

// The parts of an entry around its key.
void FrameEntry(uint8_t* entry, int32_t r) {
  Build& b = build;
  PutLong(entry, r);
  entry[4] = uint8_t(b.K + 2);
  entry[std::size_t(5 + b.K)] = uint8_t((r >> 8) & 0xFF);
  entry[std::size_t(6 + b.K)] = uint8_t(r & 0xFF);
}

// What GO shows of reading a record: the busy indicator and the scale.
void ShowRead() {
  DataSpinnerStep();
  if (runtime::state.registry.ScaleStep) runtime::state.registry.ScaleStep();
}

// The key of record r, transformed, into the entry's key bytes; from the
// stored record when there is one, else by loading it.
void TakeKey(int32_t r, const uint8_t* stored, const KeyPlace& place, std::size_t stride,
             uint8_t* out) {
  Build& b = build;
  if (stored) {
    ShowRead();
    StoredKey(stored + std::size_t(r - 1) * stride + place.offset, place, out);
    return;
  }
  DataGO(r);
  std::string key = b.keyFunction();
  if (key.size() > 255) key.resize(255);
  if (b.soundex) {
    key = SoundexCode(key);
  } else if (b.descending) {
    key = ComplementKey(key);
  }
  if (int(key.size()) != b.K) {
    Fail(216, KeyLengthText(b.K, key) + cp437("Datensatz ") + Decimal(r) + " " + b.fileName +
                  " [Index_On]");
  }
  if (b.K > 0) std::memcpy(out, key.data(), std::size_t(b.K));
}

// The keys of stored records and their sort, on a helper of the build while
// this thread shows the reads and then the partition steps as they are
// taken. The helper does all of it without this thread, so that it ends
// also when this thread ends the build meanwhile.
struct Preparation {
  std::mutex lock;
  std::condition_variable done;
  bool finished = false;
  bool outOfMemory = false;  // the sort had no memory for its ranges
  std::atomic<uint64_t> steps{0};
};

void Prepare(Preparation& p, const uint8_t* stored, KeyPlace place, std::size_t stride,
             int threads) {
  Build& b = build;
  // The keys in runs of records, on as many threads as the sort.
  constexpr int32_t kRun = 65536;
  std::atomic<int32_t> next{1};
  // A Soundex code is made through a text, which may find no memory.
  std::atomic<bool> keysTaken{true};
  auto take = [&] {
    try {
      for (int32_t from; (from = next.fetch_add(kRun)) <= b.N;) {
        const int32_t to = std::min(b.N, from + (kRun - 1));
        for (int32_t r = from; r <= to; ++r) {
          uint8_t* entry = b.entries.get() + std::size_t(r - 1) * std::size_t(b.E);
          StoredKey(stored + std::size_t(r - 1) * stride + place.offset, place, entry + 5);
          FrameEntry(entry, r);
        }
      }
    } catch (const std::bad_alloc&) {
      keysTaken = false;
      next = b.N + 1;  // the other threads stop too
    }
  };
  {
    std::vector<std::jthread> pool;  // joined as it goes
    try {
      for (int t = 1; t < threads && int64_t(t) * kRun < b.N; ++t) pool.emplace_back(take);
    } catch (const std::exception&) {
      // No more threads (or no memory for one): the runs left over are taken here.
    }
    take();
  }
  bool sorted = keysTaken;
  try {
    if (sorted) SortEntries(b.entries.get(), b.N, b.E, threads, p.steps);
  } catch (const std::bad_alloc&) {
    sorted = false;  // reported by the thread that shows the steps
  }
  {
    std::lock_guard<std::mutex> hold(p.lock);
    p.finished = true;
    p.outOfMemory = !sorted;
  }
  p.done.notify_all();
}

// Shows the partition steps of the sort as they are reported, until it ends.
void ShowSortSteps(Preparation& p) {
  uint64_t shown = 0;
  for (bool finished = false; !finished;) {
    {
      std::unique_lock<std::mutex> hold(p.lock);
      // Woken at the end; meanwhile the busy indicator follows at its pace.
      p.done.wait_for(hold, std::chrono::milliseconds(10), [&] { return p.finished; });
      finished = p.finished;
    }
    for (uint64_t now = p.steps.load(); shown < now; ++shown) DataSpinnerStep();
  }
  build.helpers.clear();  // joins it
  for (uint64_t now = p.steps.load(); shown < now; ++shown) DataSpinnerStep();
  if (p.outOfMemory) throw std::bad_alloc();
}

// The memory of the sort: the budget's slots and pages of entries, and the
// node block. Returns how many pages the entries fill.
int64_t PlanSortMemory() {
  Build& b = build;
  b.E = b.K + 7;
  int64_t budget = int64_t(platform::MaxAvail()) - 2 * b.E - kReserve;
  if (budget > kMaxBudget) budget = kMaxBudget;
  int64_t slots = budget / 65536 + 1;
  if (slots < 3) slots = 3;
  int64_t blocks = (budget / 128) / slots;
  if (blocks > 20) blocks -= blocks % 4;
  int64_t pageSize = blocks * 128;
  while (pageSize > kMaxPage) {
    blocks -= 4;
    pageSize = blocks * 128;
  }
  int64_t perPage = pageSize > 0 ? pageSize / b.E : 0;
  if (perPage <= 0) Fail(217, cp437("Zu wenig Speicher zum Sortieren des Schlüssels: [Index_On]"));
  b.budgetSlots = int(slots);
  b.S = int(slots);
  b.P = pageSize;
  b.Q = perPage;
  // The node block: nodes leave in blocks of this many.
  b.blockNodes = std::min<std::size_t>(std::size_t(b.N), kBlockBytes / std::size_t(b.R) + 1);
  return (int64_t(b.N) + perPage - 1) / perPage;
}

// All entries in one block when it fits beside the node block, the tree's
// note of the order of its visits and the reserve: the same sort, without
// pages. Else the pivot, the spare entry and the slots of the paged sort.
void TakeSortMemory(int64_t pages, std::size_t blockBytes) {
  Build& b = build;
  if (!state.LimitSortMemory) {
    const std::size_t wanted =
        std::size_t(b.N) * std::size_t(b.E + 4) + blockBytes + 2 * std::size_t(b.E) + kReserve;
    if (platform::MaxAvail() > wanted) {
      b.entries = platform::NewArray<uint8_t>(std::size_t(b.N) * std::size_t(b.E));
    }
  }
  if (b.entries) return;
  const std::string noMemory =
      cp437("Zu wenig Speicher zum Sortieren des Schlüssels: ") + b.fileName;
  b.pivot = platform::NewArray<uint8_t>(std::size_t(b.E));
  if (!b.pivot) Fail(217, noMemory);
  b.spare = platform::NewArray<uint8_t>(std::size_t(b.E));
  if (!b.spare) Fail(217, noMemory);
  b.slot.clear();
  b.slot.resize(std::size_t(b.S));
  b.slotPage.assign(std::size_t(b.S), -1);
  b.slotChanged.assign(std::size_t(b.S), false);
  for (int s = 0; s < b.S; ++s) {
    b.slot[s] = platform::NewArray<uint8_t>(std::size_t(b.P));
    if (!b.slot[s]) Fail(217, noMemory);
    b.slotPage[s] = s;
    b.slotChanged[s] = false;
  }
  b.pageSlot.assign(std::size_t(std::max<int64_t>(pages, b.S)), -1);
  for (int s = 0; s < b.S; ++s) b.pageSlot[std::size_t(s)] = s;
}

// Takes every record's key and sorts them all. With every entry in memory
// and the keys stored, a helper thread takes and sorts them while this one
// shows the count and the steps.
void TakeAndSortKeys(int64_t pages, bool progress) {
  Build& b = build;
  // The temporary file is made when the entries outgrow the budget's slots,
  // also when they are all kept in memory (and then nothing is written to it).
  const int64_t tempAt = pages > b.budgetSlots ? int64_t(b.budgetSlots) * b.Q : -1;
  KeyPlace place;
  std::size_t stride = 0;
  const uint8_t* stored = StoredKeys(place, stride);
  const int threads = SortThreads();
  Preparation preparation;
  // Left by an error, this step waits for the helper, which uses preparation.
  const HelpersJoined joined{b.helpers};
  bool together = b.entries && stored && BuildHelpers();
  if (together) {
    try {
      b.helpers.emplace_back(Prepare, std::ref(preparation), stored, place, stride, threads);
    } catch (const std::exception&) {
      together = false;  // no thread (or no memory for one): the keys are taken here
    }
  }
  std::vector<uint8_t> scratch(std::size_t(b.E));
  for (int32_t r = 1; r <= b.N; ++r) {
    if (b.entries && r - 1 == tempAt) CreateTemp();
    if (together) {
      ShowRead();
    } else {
      uint8_t* entry =
          b.entries ? b.entries.get() + std::size_t(r - 1) * std::size_t(b.E) : scratch.data();
      TakeKey(r, stored, place, stride, entry + 5);
      FrameEntry(entry, r);
      if (!b.entries) AddSortEntry(entry);
    }
    if (progress) ProgressCount(r, 0);
  }
  for (int s = 0; s < int(b.slotChanged.size()); ++s) b.slotChanged[s] = true;
  if (progress) {
    platform::ConWrite("\r      ");
    PreviousLine();
    platform::ConWrite(std::string(cp437("Sortiere Schlüssel...   ")));
    platform::ConWriteLn();
  }
  if (together) {
    ShowSortSteps(preparation);
  } else if (b.entries) {
    SortEntries(b.entries.get(), b.N, b.E, threads, &DataSpinnerStep, b.helpers);
  } else {
    QuickSort(b.N);
  }
}

// The tree of the sorted entries: written by several threads into a mapping
// of the file when the entries are all in memory, else node block by block.
void WriteSortedTree(std::size_t blockBytes) {
  Build& b = build;
  const std::size_t fileSize = std::size_t(b.N + 1) * std::size_t(b.R);
  b.mapped = b.entries && BuildHelpers() ? MapNodes(fileSize) : nullptr;
  if (b.mapped) {
    b.mappedSize = fileSize;
    WriteTreeOnThreads(b.entries.get(), std::size_t(b.E), b.K, b.N, b.mapped, SortThreads(),
                       ShowVisit, b.helpers);
  } else {
    b.block = platform::NewArray<uint8_t>(blockBytes);
    BuildTree();
  }
}

// Sorts all keys and writes the tree; returns the first and last record.
void SortAndWrite(int32_t& first, int32_t& last) {
  Build& b = build;
  const int64_t pages = PlanSortMemory();
  const std::size_t blockBytes = b.blockNodes * std::size_t(b.R);
  TakeSortMemory(pages, blockBytes);
  b.fillPage = b.fillPos = b.count = 0;

  const bool progress = state.ShowIndexProgress;
  if (progress) {
    platform::ConWrite("\r" + std::string(cp437("Schlüsselerstellung...")));
    platform::ConWriteLn();
  }
  TakeAndSortKeys(pages, progress);
  if (progress) {
    PreviousLine();
    platform::ConWrite("Erstelle Indexdatei...");
    platform::ConWriteLn();
  }
  WriteSortedTree(blockBytes);
  if (progress) platform::ConWriteLn();
  // The leftmost node holds the first sorted entry, the rightmost the last.
  first = GetLong(Sorted(0));
  last = GetLong(Sorted(b.N - 1));

  CloseTemp();
  ReleaseSortMemory();
}

void WriteHeader(const IndexHeader& header) {
  Build& b = build;
  // A record is never shorter than the header (R = K + 21), which GCC 12 with
  // LTO cannot see in b.R alone (-Wstringop-overflow on the header's memset).
  std::vector<uint8_t> record(std::max<std::size_t>(std::size_t(b.R), kHeaderSize), 0);
  EncodeHeader(header, record.data());
  int rc = platform::WriteAt(b.file, 0, record.data(), record.size());
  if (rc != 0) Fail(uint16_t(rc), "Fehler beim Schreiben der Indexdatei: " + b.fileName);
}

void MakeSteps(KeyFunction keyFunction, const std::string& fileName) {
  runtime::state.errors.ErrorCode = 0;
  if (Blank(fileName)) Fail(220, "Kein Indexdatei_Name. [Index_On/MakeIndex]");
  NameOptions options = TakeOptions(fileName);
  const bool soundex = options.soundex;
  const bool descending = options.descending;
  std::string name = platform::ExpandPath(runtime::DefaultExt(options.name, "IND"));
  if (DataDbfName().empty()) {
    Fail(215,
         cp437("Datei nicht geöffnet beim Indexversuch von ") + name + ". [Index_On/MakeIndex]");
  }
  const std::string upper = UpperCase(name);
  for (int a = 1; a <= kIndexAreas; ++a) {
    for (int o = 1; o <= kOrders; ++o) {
      const IndexControl* c = state.table[a][o].get();
      if (c && UpperCase(c->fileName) == upper) Fail(214, name + "  [MakeIndex/INDEX_ON]");
    }
  }
  if (!keyFunction) {
    Fail(220, cp437("Versuch die Indexdatei mit NIL-Zeiger zu erstellen. [Index_On/MakeIndex]"));
  }
  int K = kSoundexLength;
  if (!soundex) {
    std::string key = keyFunction();
    if (key.size() > 255) key.resize(255);
    if (key.size() > std::size_t(kMaxKeyLength)) {
      // The node buffers hold at most 100 key bytes.
      Fail(216, cp437("Benützer-definierte Schlüsselfunktion gibt unkorrekte Schlüssellänge.") +
                    std::string("\r\n") + cp437("Höchste Schlüssellänge= 100") + "\r\n" +
                    cp437("Schlüssel= ") + "[" + key + "] " + name + " [Index_On]");
    }
    K = int(key.size());
  }

  if (platform::MaxAvail() <= std::size_t(kControlBytes)) {
    Fail(217, "Zu wenig Speicher zum Erzeugen der Indexdatei " + name + ". [Index_On/MakeIndex]");
  }
  build = Build{};
  Build& b = build;
  b.control = platform::NewArray<uint8_t>(kControlBytes);
  b.active = true;
  b.fileName = name;
  b.keyFunction = keyFunction;
  b.soundex = soundex;
  b.descending = descending;
  b.K = K;
  b.R = K + kNodeFieldsSize;

  b.partName = name + ".$$$";
  bool occupied = false;
  int rc = platform::CreateNewFile(b.partName, b.file, occupied);
  if (occupied) {
    Fail(uint16_t(rc), NotAFileText("Fehler beim Erstellen der Indexdatei: ", b.partName));
  }
  if (rc != 0) Fail(uint16_t(rc), "Fehler beim Erstellen der Indexdatei: " + name);
  b.fileCreated = true;
  IndexHeader header;
  header.signature = kIndexSignature;
  header.keyLength = uint8_t(K);
  header.recordCount = b.N = DataRecCount();
  WriteHeader(header);

  if (b.N <= 1) {
    NodeBuffer node;
    std::vector<uint8_t> key(std::size_t(K), 0);
    int32_t record = 0;
    if (b.N == 1) {
      int32_t remembered = DataRecNo();
      if (remembered != 1) DataGO(1);
      std::string text = keyFunction();
      if (text.size() > 255) text.resize(255);
      text = soundex ? SoundexCode(text) : descending ? ComplementKey(text) : text;
      if (int(text.size()) != K) {
        Fail(216, KeyLengthText(K, text) + cp437("Datensatz 1 ") + name + " [Index_On]");
      }
      if (K > 0) std::memcpy(key.data(), text.data(), std::size_t(K));
      record = 1;
      if (remembered != 1) DataGO(remembered);
    }
    MakeNode(node, record, 1, 0, 0, 0, key.data(), K);
    rc = platform::WriteAt(b.file, uint64_t(b.R), node.bytes, std::size_t(b.R));
    if (rc != 0) Fail(uint16_t(rc), "Fehler beim Schreiben der Indexdatei: " + name);
    header.firstRecord = header.lastRecord = record;
  } else {
    int32_t remembered = DataRecNo();
    runtime::state.registry.IndexBuildRunning = true;
    SortAndWrite(header.firstRecord, header.lastRecord);
    runtime::state.registry.IndexBuildRunning = false;
    DataGO(remembered);
  }
  WriteHeader(header);
  // The file is on the disk before it takes its name, and the name is on the
  // disk before the build counts as done: after a power failure the index is
  // whole or absent, never cut short or zeroed under its real name.
  rc = platform::SyncFile(b.file);
  if (rc != 0) Fail(uint16_t(rc), "Fehler beim Schreiben der Indexdatei: " + name);
  rc = platform::CloseFile(b.file);
  if (rc != 0) Fail(uint16_t(rc), cp437("Fehler beim Schließen der Indexdatei: ") + name);
  rc = platform::RenameFile(b.partName, name);
  if (rc != 0) Fail(uint16_t(rc), "Fehler beim Erstellen der Indexdatei: " + name);
  b.fileCreated = false;
  rc = platform::SyncDirectoryOf(name);
  if (rc != 0) Fail(uint16_t(rc), "Fehler beim Schreiben der Indexdatei: " + name);
  ReleaseMemory();
  b.active = false;
}

}  // namespace

void AbandonBuild() {
  Build& b = build;
  if (!b.active) return;
  runtime::state.registry.IndexBuildRunning = false;
  CloseTemp();
  if (b.file.fd >= 0) platform::CloseFile(b.file);
  if (b.fileCreated) platform::EraseFile(b.partName);
  // Ended from the exit chain (a halt), the build's helpers may still sort or
  // write nodes: they do it without this thread and are soon done.
  b.helpers.clear();  // joins them
  ReleaseMemory();
  b.active = false;
}

void MakeIndex(KeyFunction keyFunction, const std::string& fileName) {
  Guarded([&] {
    try {
      MakeSteps(keyFunction, fileName);
    } catch (const std::bad_alloc&) {
      // Memory the build takes beyond its asked-for blocks (its threads and
      // their notes) ran out: the same halt as a block that is refused,
      // after the build's memory is given back for the halt to use.
      const bool sorting = build.active;
      const std::string name = build.fileName;
      AbandonBuild();
      if (sorting) Fail(217, cp437("Zu wenig Speicher zum Sortieren des Schlüssels: ") + name);
      Fail(217,
           "Zu wenig Speicher zum Erzeugen der Indexdatei " + fileName + ". [Index_On/MakeIndex]");
    } catch (...) {
      AbandonBuild();
      throw;
    }
  });
}

void Index_On(KeyFunction keyFunction, const std::string& fileName) {
  Guarded([&] {
    CloseIndexes();
    if (Slot(1).c) Fail(254, "Interner Fehler: IND-Zeiger bereits zugewiesen (L1705).");
    MakeIndex(keyFunction, fileName);
    if (runtime::state.errors.ErrorCode == 0) SET_INDEX_TO(keyFunction, fileName, 1);
  });
}

void ShowIndexProgress() {
  state.ShowIndexProgress = true;
}

void SetKeyPlace(KeyFunction key, KeyPlaceFunction place) {
  for (KeyPlaceEntry& e : state.keyPlaces) {
    if (e.key == key || !e.key) {
      e = KeyPlaceEntry{key, place};
      return;
    }
  }
}

}  // namespace idx
