// What the files of the index layer share among themselves.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "index/index.h"
#include "platform/cp437.h"

namespace idx {

// Thrown after RaiseError when the error did not end the program: the public
// operation in progress is abandoned and its outermost level returns.
struct Abandon {};

// Raises the error and abandons the operation.
[[noreturn]] void Fail(uint16_t code, const std::string& text);
// Abandons the operation when a data-file operation left an error behind.
void CheckDataError();

// Marks the outermost public operation: only that level catches Abandon.
struct PublicOperation {
  PublicOperation() { ++state.operationDepth; }
  ~PublicOperation() { --state.operationDepth; }
  PublicOperation(const PublicOperation&) = delete;
  PublicOperation& operator=(const PublicOperation&) = delete;
  bool outermost() const { return state.operationDepth == 1; }
};

// Runs fn as a public operation; returns fallback when it was abandoned.
template <typename R, typename Fn>
R Guarded(R fallback, Fn&& fn) {
  PublicOperation op;
  if (!op.outermost()) return fn();
  try {
    return fn();
  } catch (const Abandon&) {
    return fallback;
  }
}
template <typename Fn>
void Guarded(Fn&& fn) {
  Guarded(0, [&] {
    fn();
    return 0;
  });
}

// The data-file layer through its registered table (empty answers without it).
int32_t DataRecNo();
int32_t DataRecCount();
void DataGO(int32_t recno);  // abandons on a data-file error
std::string DataDbfName();
bool DataRecordVisible();
void DataSpinnerStep();

// The index being worked on: its control, area and order.
struct Ix {
  IndexControl* c;
  int area;
  int order;
};
// The open index of a slot of the current area (c is nullptr when free).
Ix Slot(int order);
// Highest valid node number: N, or 1 for the placeholder of an empty index.
inline int32_t NodeLimit(const IndexControl& c) {
  return c.header.recordCount > 0 ? c.header.recordCount : 1;
}

const NodeBuffer& Current(const Ix& ix);
void Load(const Ix& ix, int32_t node);  // LoadNode for that index
std::string MakeKeyOf(const Ix& ix);    // the key function's result, transformed
std::string TransformKey(const IndexControl& c, const std::string& key);
void SaveKeyOf(const Ix& ix, const std::string& key);
[[noreturn]] void Damaged(const IndexControl& c);  // error 222: the tree is inconsistent
// Error 222: the file's length is not the one its header gives (a file cut
// short, zeroed or grown).
[[noreturn]] void LengthDamaged(const std::string& fileName);
// The line that ends every message of a damaged index: how to get a sound one.
std::string DeleteIndexesHint();
std::string KeyLengthText(int expected, const std::string& key);
void SetEndPosition(const Ix& ix, int32_t parent);

// Navigation steps on any index (the public hooks use order 1).
int32_t FirstOf(const Ix& ix);
int32_t LastOf(const Ix& ix);
int32_t NextOf(const Ix& ix);
int32_t PrevOf(const Ix& ix);

// Sorts count entries of entrySize bytes, one after the other at base, by
// their sort key (from byte 5 to the end of the entry) with the partition
// steps of the paged sort, on up to `threads` threads held in `helpers`
// (joined before it returns); step runs on the calling thread once for every
// partition step.
void SortEntries(uint8_t* base, int64_t count, int entrySize, int threads, void (*step)(),
                 std::vector<std::jthread>& helpers);
// The same, the calling thread one of the threads; the partition steps are
// added to `steps` as they are taken.
void SortEntries(uint8_t* base, int64_t count, int entrySize, int threads,
                 std::atomic<uint64_t>& steps);
int SortThreads();  // state.SortThreads, or the machine's cores less one
// Whether threads beside the calling one may take part in a build.
bool BuildHelpers();

// --- The tree of a build (build.cpp, tree.cpp).
// A subtree of the writer: sorted positions lo..hi (1-based), its root at
// position m gets node number n under `parent`. Node numbers are handed out
// as the nodes are visited in preorder, a visited node numbering its left and
// then its right child; so when a node is visited, the numbers handed out are
// those of the nodes visited before it (`before`, also its place in the
// preorder) and of the nodes numbered but not yet visited, itself included
// (`waiting`). From these two its children's numbers follow, so that any
// node can be written as soon as its subtree is known.
struct Subtree {
  int64_t lo, hi, m;
  int32_t n, parent;
  int64_t before, waiting;
};

// The root position of lo..hi: the lower middle, moved back to the first of
// a run of equal keys. key(i) gives the K key bytes at sorted position i.
template <typename KeyAt>
int64_t RootOf(KeyAt key, std::size_t K, int64_t lo, int64_t hi) {
  int64_t m = (lo + hi) / 2;
  if (m <= lo) return m;
  // A copy: the next key may take the place of this one.
  uint8_t middle[kMaxKeyLength];
  std::memcpy(middle, key(m), K);
  if (std::memcmp(key(m - 1), middle, K) != 0) return m;
  // The keys are sorted, so the run's start is found by halving.
  int64_t first = lo, last = m;  // position m holds the key
  while (first < last) {
    int64_t mid = (first + last) / 2;
    if (std::memcmp(key(mid), middle, K) == 0) {
      last = mid;
    } else {
      first = mid + 1;
    }
  }
  return first;
}

inline int32_t LeftNumber(const Subtree& t) {
  return t.m > t.lo ? int32_t(t.before + t.waiting + 1) : 0;
}
inline int32_t RightNumber(const Subtree& t) {
  return t.m < t.hi ? int32_t(t.before + t.waiting + 1 + (t.m > t.lo ? 1 : 0)) : 0;
}
template <typename KeyAt>
Subtree LeftOf(KeyAt key, std::size_t K, const Subtree& t) {
  return Subtree{t.lo, t.m - 1,      RootOf(key, K, t.lo, t.m - 1),   LeftNumber(t),
                 t.n,  t.before + 1, t.waiting + (t.m < t.hi ? 1 : 0)};
}
template <typename KeyAt>
Subtree RightOf(KeyAt key, std::size_t K, const Subtree& t) {
  return Subtree{t.m + 1,        t.hi, RootOf(key, K, t.m + 1, t.hi),
                 RightNumber(t), t.n,  t.before + 1 + (t.m - t.lo),
                 t.waiting};
}

// The tree over N sorted entries that lie one after the other (entrySize
// bytes each: record number, length byte, K key bytes, two more), written
// into `nodes` (node n at n * R) on up to `threads` threads held in
// `helpers` (joined before it returns); visit(n) runs on the calling thread
// for every node in the order of the recursive form.
void WriteTreeOnThreads(const uint8_t* entries, std::size_t entrySize, int K, int64_t N,
                        uint8_t* nodes, int threads, void (*visit)(int32_t n),
                        std::vector<std::jthread>& helpers);

// Joins the threads of `helpers` when it goes, so that a step that shares
// its own data with the threads it started is never left (by an exception)
// while they still use it. A halt does not leave the step: the exit chain
// joins them, by AbandonBuild, before the build's memory goes.
struct HelpersJoined {
  std::vector<std::jthread>& helpers;
  ~HelpersJoined() { helpers.clear(); }
};

// Closes and erases a build in progress (exit handler and failed builds).
void AbandonBuild();

std::string Decimal(int64_t value);
std::string RightAligned(int64_t value, int width);
std::string UpperCase(std::string text);
// A file name with its option words (" NOCACHE", " SOUNDEX", " DESCENDING",
// in any case) taken off, without surrounding blanks, its own name part in
// upper case (a directory keeps its case: Linux directories are not DOS ones).
struct NameOptions {
  std::string name;
  bool cache = true;
  bool soundex = false;
  bool descending = false;
};
NameOptions TakeOptions(const std::string& text);
bool Blank(const std::string& text);

}  // namespace idx
