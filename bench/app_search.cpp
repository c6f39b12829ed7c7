// The passes of the two searches over whole files, run as the user runs them
// on the test console: the fragment search (exact and reduced) over all
// names of CHTR.DBF and the formula search over CHST.DBF, each with a query
// whose few matches (planted by the generator) are only known at the end of
// the pass; against grep and a SQLite LIKE scan of the same names. And the
// start of the program up to the main menu with both index files present.
#include "app/formula_search.h"
#include "app/fragment_search.h"
#include "app/search_passes.h"
#include "bench_support.h"
#include "platform/settings.h"
#include "runtime/runtime.h"

namespace {

using namespace bench;

// The generator plants these: 7 substances with a name containing
// "5-Methyl-2-hexanon", 5 with the formula below; no other name contains
// "hexanon" and no other substance has that formula.
constexpr int kPlantedNames = 7;
constexpr int kPlantedFormulas = 5;
const std::string kExactFragment = "methyl-2-hexanon";
const std::string kReducedFragment = "methylhexanon";
const std::string kFormula = "C9 H9 Cl3 N2 O4 S";

int FoundCount() {
  int n = 0;
  for (const std::string& cas : app::state.data.FoundCas)
    n += cas != std::string(app::kCasLength, ' ');
  return n;
}

// Runs a search with the keys typed until it waits for one more (the result
// screen); returns the number of substances found.
int RunSearch(void (*search)(), const std::string& keys) {
  platform::FlushKeys();
  platform::TypeKeys(keys);
  try {
    search();
  } catch (const platform::KeyScriptEmpty&) {
  }
  return FoundCount();
}

void Fragments(benchmark::State& state, const Database& db, bool exact) {
  const std::string dir = DatabaseDir(db);
  OpenDatabase(dir);
  const std::string keys =
      (exact ? kExactFragment : kReducedFragment) + "\r\r\r" + (exact ? "\r" : "N");
  int found = 0;
  for (auto _ : state) found = RunSearch(app::FragmentSearch, keys);
  if (found != kPlantedNames) Fatal("fragment search found " + std::to_string(found));
  dbf::Select(2);
  state.counters["names"] = double(dbf::RecCount());
  CloseDatabase();
}

void Formula(benchmark::State& state, const Database& db) {
  const std::string dir = DatabaseDir(db);
  OpenDatabase(dir);
  const std::string keys = kFormula + "\r";
  int found = 0;
  for (auto _ : state) found = RunSearch(app::FormulaSearch, keys);
  if (found != kPlantedFormulas) Fatal("formula search found " + std::to_string(found));
  CloseDatabase();
}

// The passes alone, without their screens: the scan in record order, and the
// walk in key order that it stands in for.
using FragmentPassFn = app::PassResult (*)(const std::string&, const std::string&,
                                           const std::string&, bool, int, const app::PassProgress&);
using FormulaPassFn = app::PassResult (*)(std::string_view, int, const app::PassProgress&);

void FragmentPassAlone(benchmark::State& state, const Database& db, bool exact,
                       FragmentPassFn pass) {
  OpenDatabase(DatabaseDir(db));
  const std::string fragment = exact ? kExactFragment : kReducedFragment;
  std::size_t found = 0;
  for (auto _ : state) found = pass(fragment, "", "", exact, app::kFoundSlots, {}).cas.size();
  if (found != kPlantedNames) Fatal("fragment pass found " + std::to_string(found));
  CloseDatabase();
}

void FormulaPassAlone(benchmark::State& state, const Database& db, FormulaPassFn pass) {
  OpenDatabase(DatabaseDir(db));
  const std::string stored = kFormula + std::string(20 - kFormula.size(), ' ');
  std::size_t found = 0;
  for (auto _ : state) found = pass(stored, app::kFoundSlots, {}).cas.size();
  if (found != kPlantedFormulas) Fatal("formula pass found " + std::to_string(found));
  CloseDatabase();
}

// grep over one of the text files of the database (-c and the options given).
void Grep(benchmark::State& state, const Database& db, const std::string& option,
          const std::string& pattern, const std::string& file) {
  const std::string dir = DatabaseDir(db);
  if (!Exists(dir + "/" + file)) {
    state.SkipWithError((file + " is missing (bench/run writes it)").c_str());
    return;
  }
  // Not /dev/null: grep stops at the first match when nobody reads its output.
  const std::string out = dir + "/grep-count.txt";
  for (auto _ : state) {
    // Exit status 1 means no line matched, which is an answer too.
    if (Run({"grep", "-c", option, "-F", pattern, dir + "/" + file}, out) > 1) Fatal("grep");
  }
  Remove(out);
}

void SqlLike(benchmark::State& state, const Database& db, const std::string& fragment) {
  const std::string dir = DatabaseDir(db);
  Sql sql;
  OpenSql(sql, dir);
  sqlite3_stmt* st =
      sql.Prepare("SELECT count(DISTINCT cas) FROM chtr WHERE name LIKE '%' || ? || '%'");
  sqlite3_bind_text(st, 1, fragment.data(), int(fragment.size()), SQLITE_STATIC);
  for (auto _ : state) {
    if (sqlite3_step(st) != SQLITE_ROW) Fatal("SQLite LIKE");
    benchmark::DoNotOptimize(sqlite3_column_int(st, 0));
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
}

void SqlFormula(benchmark::State& state, const Database& db) {
  const std::string dir = DatabaseDir(db);
  Sql sql;
  OpenSql(sql, dir);
  const std::string stored = kFormula + std::string(20 - kFormula.size(), ' ');
  sqlite3_stmt* st = sql.Prepare("SELECT cas FROM chst WHERE formula = ? ORDER BY cas");
  sqlite3_bind_text(st, 1, stored.data(), int(stored.size()), SQLITE_STATIC);
  for (auto _ : state) {
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) ++rows;
    sqlite3_reset(st);
    if (rows != kPlantedFormulas) Fatal("SQLite formula scan");
  }
  sqlite3_finalize(st);
}

// From the start of the layers to the main menu waiting for its key.
void Start(benchmark::State& state, const Database& db) {
  const std::string dir = DatabaseDir(db);
  OpenDatabase(dir);  // builds the indexes if they are missing
  CloseDatabase();
  for (auto _ : state) {
    platform::LoadSettings();
    StartProgram(dir);
    app::StartApplication();
    try {
      app::MainMenu();
    } catch (const platform::KeyScriptEmpty&) {
    }
    state.PauseTiming();
    if (runtime::state.errors.ErrorCode != 0) Fatal("start");
    CloseDatabase();
    state.ResumeTiming();
  }
}

}  // namespace

int main(int argc, char** argv) {
  ForEachDatabase("FragmentPass/exact", benchmark::kMillisecond,
                  [](auto& s, const auto& db) { Fragments(s, db, true); });
  ForEachDatabase("FragmentPass/reduced", benchmark::kMillisecond,
                  [](auto& s, const auto& db) { Fragments(s, db, false); });
  ForEachDatabase("Pass/fragment/exact", benchmark::kMillisecond, [](auto& s, const auto& db) {
    FragmentPassAlone(s, db, true, app::FragmentPass);
  });
  ForEachDatabase("Pass/fragment/reduced", benchmark::kMillisecond, [](auto& s, const auto& db) {
    FragmentPassAlone(s, db, false, app::FragmentPass);
  });
  ForEachDatabase("Walk/fragment/exact", benchmark::kMillisecond, [](auto& s, const auto& db) {
    FragmentPassAlone(s, db, true, app::FragmentWalk);
  });
  ForEachDatabase("Pass/formula", benchmark::kMillisecond,
                  [](auto& s, const auto& db) { FormulaPassAlone(s, db, app::FormulaPass); });
  ForEachDatabase("Walk/formula", benchmark::kMillisecond,
                  [](auto& s, const auto& db) { FormulaPassAlone(s, db, app::FormulaWalk); });
  ForEachDatabase(
      "Baseline/Grep/FragmentPass/exact", benchmark::kMillisecond,
      [](auto& s, const auto& db) { Grep(s, db, "-i", kExactFragment, "chtr-names.txt"); });
  ForEachDatabase(
      "Baseline/Grep/FragmentPass/reduced", benchmark::kMillisecond,
      [](auto& s, const auto& db) { Grep(s, db, "-i", kReducedFragment, "chtr-names.txt"); });
  ForEachDatabase(
      "Baseline/Grep/FormulaPass", benchmark::kMillisecond,
      [](auto& s, const auto& db) { Grep(s, db, "-x", kFormula, "chst-formulas.txt"); });
  ForEachDatabase("Baseline/SQLite/FragmentPass/exact", benchmark::kMillisecond,
                  [](auto& s, const auto& db) { SqlLike(s, db, kExactFragment); });
  ForEachDatabase("Baseline/SQLite/FragmentPass/reduced", benchmark::kMillisecond,
                  [](auto& s, const auto& db) { SqlLike(s, db, kReducedFragment); });
  ForEachDatabase("FormulaPass/CHST.DBF", benchmark::kMillisecond,
                  [](auto& s, const auto& db) { Formula(s, db); });
  ForEachDatabase("Baseline/SQLite/FormulaPass/CHST.DBF", benchmark::kMillisecond,
                  [](auto& s, const auto& db) { SqlFormula(s, db); });
  ForEachDatabase("Start/menu", benchmark::kMillisecond,
                  [](auto& s, const auto& db) { Start(s, db); });
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
