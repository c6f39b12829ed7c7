// Building the two index files as the program does at its start when they
// are missing (announcement, busy indicator and progress lines included),
// with the default sort and with the sort kept to its page budget, against
// GNU sort of the same keys as a text file.
#include "bench_support.h"
#include "runtime/runtime.h"

namespace {

using namespace bench;

// Builds the index at the program's start, as the timed step; with
// limitSortMemory the sort keeps to its 589,824-byte page budget and pages
// out to the temporary file. Every file built must be the same.
void BuildAtStart(benchmark::State& state, const Database& db, const std::string& index,
                  const std::string& dbfName, bool limitSortMemory) {
  const std::string dir = DatabaseDir(db);
  const std::string path = dir + "/" + index;
  const std::string reference = path + ".reference";
  Remove(path);
  OpenDatabase(dir);  // the other index, and this one with the default sort
  CloseDatabase();
  if (::rename(path.c_str(), reference.c_str()) != 0) Fatal("cannot keep " + path);
  for (auto _ : state) {
    state.PauseTiming();
    Remove(path);
    StartProgram(dir);
    idx::state.LimitSortMemory = limitSortMemory;
    state.ResumeTiming();
    app::DatabaseInit();
    state.PauseTiming();
    if (runtime::state.errors.ErrorCode != 0 || !Exists(path)) Fatal("build of " + index);
    CloseDatabase();
    if (!SameBytes(path, reference)) Fatal(index + " differs from the default build");
    state.ResumeTiming();
  }
  Remove(reference);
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
  for (bool limited : {false, true}) {
    const std::string variant = limited ? "/paged" : "";
    ForEachDatabase("Build/CHTR.IND" + variant, benchmark::kMillisecond,
                    [limited](auto& s, const auto& db) {
                      BuildAtStart(s, db, "CHTR.IND", "CHTR.DBF", limited);
                    });
    ForEachDatabase("Build/CHST.IND" + variant, benchmark::kMillisecond,
                    [limited](auto& s, const auto& db) {
                      BuildAtStart(s, db, "CHST.IND", "CHST.DBF", limited);
                    });
  }
  ForEachDatabase("Baseline/GnuSort/CHTR.IND", benchmark::kMillisecond,
                  [](auto& s, const auto& db) { GnuSort(s, db, "chtr-keys.txt"); });
  ForEachDatabase("Baseline/GnuSort/CHST.IND", benchmark::kMillisecond,
                  [](auto& s, const auto& db) { GnuSort(s, db, "chst-keys.txt"); });
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
