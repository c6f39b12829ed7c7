// Test helpers of the index layer: a small stand-in for the data file (records
// with a key and a hidden flag, reached through the registered data hooks),
// a scratch directory made current for the test, and the bytes of index files
// written out field by field.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dbf/dbf_fixture.h"
#include "index/index.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/system.h"
#include "runtime/errors.h"
#include "runtime/hooks.h"
#include "runtime/runtime.h"
#include "support/layers.h"

namespace index_test {

// A data file of records whose key field is a text; RecNo moves like the
// data-file layer's: 0 for an empty file, count + 1 at end of file, where
// the key field is blank.
struct FakeData {
  std::string name = "/work/FAKE.DBF";
  std::vector<std::string> keys;
  std::vector<bool> hidden;
  int32_t recNo = 0;
  int keyWidth = 0;  // length of the blank key at end of file
  int64_t gos = 0;   // GO calls
  int64_t spins = 0;
  bool open = true;
};

inline FakeData* fake = nullptr;

// The last line of every message about a damaged index file.
inline const std::string kDeleteHint =
    cp437("\r\nDie Indexdateien löschen: der nächste Start erstellt sie neu.").str();

inline int32_t FakeRecNo() {
  return fake->open ? fake->recNo : 0;
}
inline int32_t FakeRecCount() {
  return fake->open ? int32_t(fake->keys.size()) : 0;
}
inline void FakeGO(int32_t n) {
  ++fake->gos;
  runtime::state.errors.ErrorCode = 0;
  int32_t count = int32_t(fake->keys.size());
  if (n > count) {
    fake->recNo = count + 1;
  } else if (n >= 1) {
    fake->recNo = n;
  } else {
    runtime::RaiseError(212, "GO " + std::to_string(n));
  }
}
inline std::string FakeDbfName() {
  return fake->open ? fake->name : std::string();
}
inline bool FakeVisible() {
  int32_t n = fake->recNo;
  return n < 1 || n > int32_t(fake->keys.size()) || !fake->hidden[std::size_t(n - 1)];
}
inline bool FakeEveryVisible() {
  for (bool h : fake->hidden) {
    if (h) return false;
  }
  return true;
}
inline void FakeSpin() {
  ++fake->spins;
}

// The key function: the current record's key.
inline std::string FakeKey() {
  int32_t n = fake->recNo;
  if (n < 1 || n > int32_t(fake->keys.size())) return std::string(std::size_t(fake->keyWidth), ' ');
  return fake->keys[std::size_t(n - 1)];
}

inline void UseFake(FakeData& data) {
  fake = &data;
  data.hidden.resize(data.keys.size(), false);
  if (data.keyWidth == 0 && !data.keys.empty()) data.keyWidth = int(data.keys[0].size());
  data.recNo = data.keys.empty() ? 0 : 1;
  runtime::DataHooks& h = runtime::state.registry.data;
  h.RecNo = FakeRecNo;
  h.RecCount = FakeRecCount;
  h.GO = FakeGO;
  h.DbfName = FakeDbfName;
  h.RecordVisible = FakeVisible;
  h.EveryRecordVisible = FakeEveryVisible;
  h.SpinnerStep = FakeSpin;
  runtime::state.registry.DataLayerPresent = true;
}

// --- Index file bytes, field by field.
inline void Long(std::string& out, int32_t v) {
  for (int i = 0; i < 4; ++i) out += char((uint32_t(v) >> (8 * i)) & 0xFF);
}
// Record 0: signature 31h 54h, first, last, K, two unused, count, four unused,
// and K unused bytes (zeros as this program writes them).
inline std::string HeaderRecord(int32_t first, int32_t last, int k, int32_t count) {
  std::string out = "\x31\x54";
  Long(out, first);
  Long(out, last);
  out += char(k);
  out += std::string(2, '\0');
  Long(out, count);
  out += std::string(4, '\0');
  out += std::string(std::size_t(k), '\0');
  return out;
}
inline std::string NodeRecord(int32_t record, int32_t number, int32_t right, int32_t left,
                              int32_t parent, const std::string& key) {
  std::string out;
  Long(out, record);
  Long(out, number);
  Long(out, right);
  Long(out, left);
  Long(out, parent);
  out += char(key.size());
  out += key;
  return out;
}

// The layers started afresh in a scratch directory that is the current one.
class IndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    test_support::StartLayers(test_support::Layer::Index);
  }
  void TearDown() override {
    runtime::state.errors.HaltOnError = false;
    for (int area = 1; area <= idx::kIndexAreas; ++area) {
      for (int order = 1; order <= idx::kOrders; ++order) idx::CloseIndex(area, order);
    }
    platform::SetMemoryLimit(platform::kDefaultMemoryLimit);
    platform::InjectWriteFault(-1);
    ASSERT_EQ(::chdir("/"), 0);
  }
  std::string Path(const std::string& name) const { return dir.File(name); }
  std::string Bytes(const std::string& name) const { return dbf_fixture::ReadBytes(Path(name)); }
  void Write(const std::string& name, const std::string& bytes) const {
    dbf_fixture::WriteBytes(Path(name), bytes);
  }

  dbf_fixture::ScratchDir dir;
};

// Runs fn with HaltOnError off; returns the error code it left.
template <typename Fn>
uint16_t Quietly(Fn&& fn) {
  return runtime::WithoutHalt(std::forward<Fn>(fn));
}

}  // namespace index_test
