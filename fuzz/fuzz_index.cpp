// An index file of arbitrary bytes over a data file: SET_INDEX_TO, GoTop, SKIP
// to the end and back to the start in key order, FIND of present, partial and
// absent keys, and a second order without the cache. The input is
//   byte 0      option bits (NOCACHE, DESCENDING, SOUNDEX, positioned reads,
//               deleted records hidden, a second order; the top two: how
//               little memory the opening or the build may take)
//   bytes 1-2   length L of the data file, little-endian
//   L bytes     the data file, then the index file (the rest).
// Without an index file the layer builds one over the data file (the top two
// option bits then leave little memory, so that the sort pages spill to the
// temporary file) and the result is checked: every record once, in key order.
// Reported errors are ordinary outcomes; a crash, a sanitizer report, a leak,
// a walk longer than the file, a failed build that leaves a file behind or a
// built index that is not in order is a finding.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "dbf/dbf.h"
#include "fuzz_support.h"
#include "index/index.h"
#include "platform/system.h"
#include "runtime/errors.h"
#include "runtime/runtime.h"

namespace {

bool Failed() {
  return runtime::state.errors.ErrorCode != 0;
}

// Walks in one direction until the end flag. A damaged tree whose links run
// in a circle is caught once the net steps since the index was positioned
// pass the node count; a walk back may start N steps forward, so it ends (or
// reports an error) within twice the record count.
void Walk(int32_t direction, int32_t count) {
  int64_t steps = 0;
  for (;;) {
    dbf::SKIP(direction);
    if (Failed()) return;
    fuzz::TouchRecord();
    dbf::WorkArea* area = dbf::CurrentWorkArea();
    if (direction > 0 ? dbf::dEOF() : area->AtBof) return;
    if (++steps > 2 * int64_t(count) + 4) std::abort();
  }
}

bool Exists(const char* name) {
  struct stat st;
  return ::stat(name, &st) == 0;
}

// Only the files this target writes itself, and a whole index of the build.
bool OnlyOwnFiles(bool withBuilt) {
  static const std::set<std::string> own = {".", "..", "FUZZ.DBF", "FUZZ.IND", "SECOND.IND"};
  bool clean = true;
  if (DIR* d = ::opendir(".")) {
    while (dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (!own.count(name) && !(withBuilt && name == "BUILT.IND")) clean = false;
    }
    ::closedir(d);
  }
  return clean;
}

bool KeyBefore(const std::string& a, const std::string& b) {
  int cmp = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  return cmp < 0 || (cmp == 0 && a.size() < b.size());
}

// Walks the index just built in one direction: every record exactly once,
// the stored keys in order.
void CheckBuiltWalk(int32_t direction, int32_t count) {
  std::set<int32_t> seen;
  std::string previous;
  for (;;) {
    if (Failed()) std::abort();
    dbf::WorkArea* area = dbf::CurrentWorkArea();
    if (direction > 0 ? dbf::dEOF() : area->AtBof) break;
    std::string key = idx::SavedKey(1);
    bool ordered =
        seen.empty() || (direction > 0 ? !KeyBefore(key, previous) : !KeyBefore(previous, key));
    if (!ordered || !seen.insert(dbf::RecNo()).second) std::abort();
    previous = key;
    dbf::SKIP(direction);
  }
  if (int32_t(seen.size()) != count) std::abort();
}

void BuildAndCheck(uint8_t flags, const std::string& options) {
  static const std::size_t kFree[4] = {0, 6000, 4500, 40000};
  const int32_t count = dbf::RecCount();
  if (std::size_t free = kFree[flags >> 6]) {
    platform::SetMemoryLimit(platform::kDefaultMemoryLimit - platform::MaxAvail() + free);
  }
  idx::Index_On(fuzz::FirstFieldKey, "BUILT" + options);
  platform::SetMemoryLimit(platform::kDefaultMemoryLimit);
  if (Failed()) {
    // A failed build leaves nothing behind.
    if (!OnlyOwnFiles(false)) std::abort();
    return;
  }
  if (!Exists("BUILT.IND") || !OnlyOwnFiles(true)) std::abort();
  dbf::GoTop();
  CheckBuiltWalk(1, count);
  if (count > 0) dbf::SKIP(-1);  // from the end of file onto the last key
  CheckBuiltWalk(-1, count);
  if (count > 0 && !(flags & 4)) {
    dbf::GoTop();
    const std::string key = fuzz::FirstFieldKey();
    idx::FIND(key);
    if (Failed() || (!key.empty() && !idx::state.Found)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  static const std::string dbfPath = fuzz::ScratchFile("FUZZ.DBF");
  static const std::string indPath = fuzz::ScratchFile("FUZZ.IND");
  static const std::string secondPath = fuzz::ScratchFile("SECOND.IND");
  const uint8_t flags = data[0];
  std::size_t length = std::size_t(data[1]) | std::size_t(data[2]) << 8;
  if (length > size - 3) length = size - 3;
  fuzz::WriteFile(dbfPath, data + 3, length);
  fuzz::WriteFile(indPath, data + 3 + length, size - 3 - length);
  fuzz::WriteFile(secondPath, data + 3 + length, size - 3 - length);

  std::string options;
  if (flags & 1) options += " NOCACHE";
  if (flags & 2) options += " DESCENDING";
  if (flags & 4) options += " SOUNDEX";
  fuzz::Run([&] {
    idx::state.UseMapping = (flags & 8) == 0;
    dbf::state.UseMapping = (flags & 8) == 0;
    dbf::state.DeletedHidden = (flags & 16) != 0;
    dbf::Select(1);
    dbf::USE(dbfPath, nullptr, 0);
    if (Failed()) return;
    const int32_t count = dbf::RecCount();
    if (size == 3 + length) {
      ::unlink("BUILT.IND");
      dbf::state.DeletedHidden = false;
      BuildAndCheck(flags, options);
      return;
    }
    // The top two bits leave little memory for the opening: no control
    // record, no end-position node, or no node cache.
    static const std::size_t kOpenFree[4] = {0, 200, 400, 31000};
    if (std::size_t free = kOpenFree[flags >> 6]) {
      platform::SetMemoryLimit(platform::kDefaultMemoryLimit - platform::MaxAvail() + free);
    }
    idx::SET_INDEX_TO(fuzz::FirstFieldKey, indPath + options, 1);
    platform::SetMemoryLimit(platform::kDefaultMemoryLimit);
    if (Failed()) return;
    if (flags & 32) idx::SET_INDEX_TO(fuzz::FirstFieldKey, secondPath + " NOCACHE", 2);

    dbf::GoTop();
    if (Failed()) return;
    const std::string first = fuzz::FirstFieldKey();
    Walk(1, count);
    const std::string last = fuzz::FirstFieldKey();
    dbf::SKIP(-1);
    const std::string beforeEnd = fuzz::FirstFieldKey();
    Walk(-1, count);

    for (const std::string& key :
         {first, first.substr(0, 1), beforeEnd, last, std::string("\xFF\xFF"), std::string(" ")}) {
      idx::FIND(key);
      if (Failed()) continue;
      fuzz::TouchRecord();
      dbf::SKIP(1);
      dbf::SKIP(-1);
      fuzz::TouchRecord();
    }
    idx::CloseIndexes();
  });
  idx::state.UseMapping = true;
  dbf::state.UseMapping = true;
  dbf::state.DeletedHidden = false;
  return 0;
}
