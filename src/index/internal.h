// What the files of the index layer share among themselves.
#pragma once

#include <cstdint>
#include <string>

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
std::string KeyLengthText(int expected, const std::string& key);
void SetEndPosition(const Ix& ix, int32_t parent);

// Navigation steps on any index (the public hooks use order 1).
int32_t FirstOf(const Ix& ix);
int32_t LastOf(const Ix& ix);
int32_t NextOf(const Ix& ix);
int32_t PrevOf(const Ix& ix);

// Sorts count entries of entrySize bytes, one after the other at base, by
// their sort key (from byte 5 to the end of the entry) with the partition
// steps of the paged sort, on up to `threads` threads; step runs on the
// calling thread once for every partition step.
void SortEntries(uint8_t* base, int64_t count, int entrySize, int threads, void (*step)());
int SortThreads();  // state.SortThreads, or the machine's cores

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
