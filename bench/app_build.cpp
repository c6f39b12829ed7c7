// Building the two index files as the program does at its start when they
// are missing (announcement, busy indicator and progress lines included),
// against GNU sort of the same keys as a text file.
#include "bench_support.h"

namespace {

using namespace bench;

void BuildAtStart(benchmark::State& state, const Database& db, const std::string& index,
                  const std::string& dbfName) {
  const std::string dir = DatabaseDir(db);
  OpenDatabase(dir);
  CloseDatabase();
  for (auto _ : state) {
    state.PauseTiming();
    Remove(dir + "/" + index);
    StartProgram(dir);
    state.ResumeTiming();
    app::DatabaseInit();
    state.PauseTiming();
    if (runtime::errors.ErrorCode != 0 || !Exists(dir + "/" + index)) Fatal("build of " + index);
    CloseDatabase();
    state.ResumeTiming();
  }
  state.counters["keys"] = double(DbfRecordCount(dir + "/" + dbfName));
}

void GnuSort(benchmark::State& state, const Database& db, const std::string& keys) {
  const std::string dir = DatabaseDir(db);
  const std::string out = dir + "/sorted-keys.txt";
  for (auto _ : state) {
    if (Run({"env", "LC_ALL=C", "sort", "-o", out, dir + "/" + keys}) != 0) Fatal("sort");
  }
  Remove(out);
}

}  // namespace

int main(int argc, char** argv) {
  ForEachDatabase("Build/CHTR.IND", benchmark::kMillisecond,
                  [](auto& s, const auto& db) { BuildAtStart(s, db, "CHTR.IND", "CHTR.DBF"); });
  ForEachDatabase("Build/CHST.IND", benchmark::kMillisecond,
                  [](auto& s, const auto& db) { BuildAtStart(s, db, "CHST.IND", "CHST.DBF"); });
  ForEachDatabase("Baseline/GnuSort/CHTR.IND", benchmark::kMillisecond,
                  [](auto& s, const auto& db) { GnuSort(s, db, "chtr-keys.txt"); });
  ForEachDatabase("Baseline/GnuSort/CHST.IND", benchmark::kMillisecond,
                  [](auto& s, const auto& db) { GnuSort(s, db, "chst-keys.txt"); });
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
