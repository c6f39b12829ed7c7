// Reading records: a file of a million names (the layout of CHTR.DBF) walked
// in record order and in a scattered order as an index walk would visit it,
// through the file mapping and through one positioned read per record.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "app/records.h"
#include "dbf/dbf.h"
#include "dbf/dbf_fixture.h"
#include "platform/console.h"
#include "platform/system.h"
#include "runtime/runtime.h"
#include "support/layers.h"

namespace {

constexpr int kRecords = 1000000;

struct NamesFile {
  dbf_fixture::ScratchDir dir;
  std::string path;
  NamesFile() {
    std::vector<dbf_fixture::Row> rows;
    rows.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i) {
      std::string cas = std::to_string(50 + i % 900000) + "-" + std::to_string(i % 97) + "-" +
                        std::to_string(i % 10);
      rows.push_back({{cas, "Trivialname Nummer " + std::to_string(i)}});
    }
    path =
        dbf_fixture::WriteDbf(dir.File("CHTR.DBF"), dbf_fixture::FieldsOf(app::kChtrLayout), rows);
  }
};

NamesFile& Names() {
  static NamesFile file;
  return file;
}

uint8_t buffer[app::ChtrRecord::kSize];

void Open(bool mapped) {
  static bool started = false;
  if (!started) {
    test_support::StartLayers(test_support::Layer::Dbf);
    started = true;
  }
  dbf::state.UseMapping = mapped;
  dbf::Select(1);
  dbf::USE(Names().path, buffer, sizeof buffer);
}

void RecordOrder(benchmark::State& state) {
  Open(state.range(0) != 0);
  for (auto _ : state) {
    dbf::GoTop();
    while (!dbf::dEOF()) dbf::SKIP(1);
    benchmark::DoNotOptimize(buffer[1]);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
  dbf::CloseDatabases();
}

void ScatteredOrder(benchmark::State& state) {
  Open(state.range(0) != 0);
  std::vector<int32_t> order(kRecords);
  for (int i = 0; i < kRecords; ++i) order[i] = i + 1;
  std::shuffle(order.begin(), order.end(), std::mt19937(42));
  for (auto _ : state) {
    for (int32_t n : order) dbf::GO(n);
    benchmark::DoNotOptimize(buffer[1]);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
  dbf::CloseDatabases();
}

BENCHMARK(RecordOrder)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(ScatteredOrder)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
