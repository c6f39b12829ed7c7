// Index layer: building an index of 1,000,000 keys (CAS-number-like, 11
// characters, with runs of equal keys), FIND of random keys and a walk in
// key order. The data file is a table in memory behind the data hooks, its
// records (a deletion flag and the key) also offered as stored records. The
// build runs with the keys taken from the stored records or record by
// record, on all cores or on one thread.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "index/index.h"
#include "platform/system.h"
#include "runtime/errors.h"
#include "runtime/hooks.h"
#include "runtime/runtime.h"
#include "support/layers.h"

namespace {

std::vector<std::string> keys;
std::string stored;  // the records as a file holds them: flag and key
int32_t recNo = 0;

int32_t RecNo() {
  return recNo;
}
int32_t RecCount() {
  return int32_t(keys.size());
}
void GO(int32_t n) {
  recNo = n > RecCount() ? RecCount() + 1 : n;
}
std::string DbfName() {
  return "/bench/CHTR.DBF";
}
bool Visible() {
  return true;
}
void Spin() {}
std::string Key() {
  if (recNo < 1 || recNo > RecCount()) return std::string(11, ' ');
  return keys[std::size_t(recNo - 1)];
}
const uint8_t* StoredRecords(std::size_t* recordLength) {
  *recordLength = 12;
  return reinterpret_cast<const uint8_t*>(stored.data());
}
bool KeyPlace(idx::KeyPlace& place) {
  place.offset = 1;
  place.length = 11;
  return true;
}

std::string CasLike(uint32_t x) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%7u-%02u-%u", x % 9000000u + 50, (x / 7) % 100u, x % 10u);
  return std::string(buf).substr(0, 11);
}

struct Setup {
  std::string dir;
  Setup(int count) {
    char pattern[] = "/tmp/vorelis-bench-XXXXXX";
    dir = mkdtemp(pattern);
    if (chdir(dir.c_str()) != 0) std::abort();
    test_support::StartLayers(test_support::Layer::Index);
    runtime::state.errors.HaltOnError = false;
    runtime::DataHooks& h = runtime::state.registry.data;
    h.RecNo = RecNo;
    h.RecCount = RecCount;
    h.GO = GO;
    h.DbfName = DbfName;
    h.RecordVisible = Visible;
    h.SpinnerStep = Spin;
    h.StoredRecords = StoredRecords;
    runtime::state.registry.DataLayerPresent = true;
    keys.clear();
    uint32_t x = 1;
    for (int i = 0; i < count; ++i) {
      x = x * 1103515245u + 12345u;
      // About one name in three shares its substance's number.
      keys.push_back(CasLike(i % 3 == 2 ? (x >> 1) % 400000u : x >> 1));
    }
    stored.clear();
    for (const std::string& k : keys) stored += " " + k;
    recNo = 1;
  }
  ~Setup() {
    idx::CloseIndexes();
    if (chdir("/") != 0) std::abort();
    std::filesystem::remove_all(dir);
  }
};

// Arguments: threads (0: all cores), keys from the stored records (1) or
// record by record (0).
void BM_Build1M(benchmark::State& state) {
  Setup setup(1000000);
  idx::state.SortThreads = int(state.range(0));
  if (state.range(1)) idx::SetKeyPlace(Key, KeyPlace);
  for (auto _ : state) {
    idx::MakeIndex(Key, "CHTR");
    if (runtime::state.errors.ErrorCode != 0) state.SkipWithError("build failed");
  }
  idx::state.SortThreads = 0;
}
BENCHMARK(BM_Build1M)
    ->ArgNames({"threads", "stored"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_Find(benchmark::State& state) {
  Setup setup(1000000);
  idx::Index_On(Key, "CHTR");
  if (runtime::state.errors.ErrorCode != 0) state.SkipWithError("build failed");
  std::size_t i = 0;
  for (auto _ : state) {
    idx::FIND(keys[(i * 7919) % keys.size()]);
    if (!idx::state.Found) state.SkipWithError("not found");
    ++i;
  }
}
BENCHMARK(BM_Find)->Unit(benchmark::kMicrosecond);

void BM_WalkInKeyOrder(benchmark::State& state) {
  Setup setup(1000000);
  idx::Index_On(Key, "CHTR");
  idx::IndexFirst();
  for (auto _ : state) {
    idx::IndexNext();
    if (idx::IndexEof()) idx::IndexFirst();
  }
}
BENCHMARK(BM_WalkInKeyOrder)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
