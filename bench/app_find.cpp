// FIND of a random CAS number in CHST.IND and CHTR.IND (each found), against
// the same look-up in SQLite through an index on the CAS column; and a whole
// pass over CHTR.DBF in key order (GoTop, then SKIP(1) to the end), against
// SQLite reading the table in the order of that index.
#include <algorithm>
#include <random>

#include "bench_support.h"

namespace {

using namespace bench;

constexpr std::size_t kKeys = 1 << 14;

// CAS numbers of the database's substances in a scattered order.
std::vector<std::string> RandomKeys(const std::string& dir) {
  std::vector<std::string> keys = ReadLines(dir + "/chst-keys.txt");
  if (keys.empty()) Fatal("no keys in " + dir);
  std::shuffle(keys.begin(), keys.end(), std::mt19937(7));
  // A copy of the few that are used, so that the process holds no more.
  keys = std::vector<std::string>(keys.begin(), keys.begin() + std::min(keys.size(), kKeys));
  while (keys.size() < kKeys) keys.push_back(keys[keys.size() % 97]);
  return keys;
}

void Find(benchmark::State& state, const Database& db, int area) {
  const std::string dir = DatabaseDir(db);
  std::vector<std::string> keys = RandomKeys(dir);
  OpenDatabase(dir);
  dbf::Select(area);
  std::size_t i = 0, missed = 0;
  for (auto _ : state) {
    idx::FIND(keys[i++ & (kKeys - 1)]);
    missed += !idx::state.Found;
  }
  if (missed) Fatal("FIND did not find a key");
  CloseDatabase();
}

void SqlFind(benchmark::State& state, const Database& db, const char* table) {
  const std::string dir = DatabaseDir(db);
  std::vector<std::string> keys = RandomKeys(dir);
  Sql sql;
  OpenSql(sql, dir);
  std::string query = std::string("SELECT * FROM ") + table + " WHERE cas = ? LIMIT 1";
  sqlite3_stmt* st = sql.Prepare(query.c_str());
  std::size_t i = 0, missed = 0;
  for (auto _ : state) {
    const std::string& key = keys[i++ & (kKeys - 1)];
    sqlite3_bind_text(st, 1, key.data(), int(key.size()), SQLITE_STATIC);
    missed += sqlite3_step(st) != SQLITE_ROW;
    benchmark::DoNotOptimize(sqlite3_column_text(st, 1));
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  if (missed) Fatal("SQLite did not find a key");
}

void KeyOrderPass(benchmark::State& state, const Database& db) {
  const std::string dir = DatabaseDir(db);
  OpenDatabase(dir);
  dbf::Select(2);
  int64_t records = 0;
  for (auto _ : state) {
    records = 0;
    dbf::GoTop();
    while (!dbf::dEOF()) {
      ++records;
      dbf::SKIP(1);
    }
  }
  if (records != dbf::RecCount()) Fatal("the pass missed records");
  state.counters["records"] = double(records);
  CloseDatabase();
}

void SqlKeyOrderPass(benchmark::State& state, const Database& db) {
  const std::string dir = DatabaseDir(db);
  Sql sql;
  OpenSql(sql, dir);
  sqlite3_stmt* st = sql.Prepare("SELECT cas, name FROM chtr ORDER BY cas");
  for (auto _ : state) {
    while (sqlite3_step(st) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_text(st, 1));
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
}

}  // namespace

int main(int argc, char** argv) {
  ForEachDatabase("Find/CHST.IND", benchmark::kMicrosecond,
                  [](auto& s, const auto& db) { Find(s, db, 1); });
  ForEachDatabase("Find/CHTR.IND", benchmark::kMicrosecond,
                  [](auto& s, const auto& db) { Find(s, db, 2); });
  ForEachDatabase("Baseline/SQLite/Find/CHST.IND", benchmark::kMicrosecond,
                  [](auto& s, const auto& db) { SqlFind(s, db, "chst"); });
  ForEachDatabase("Baseline/SQLite/Find/CHTR.IND", benchmark::kMicrosecond,
                  [](auto& s, const auto& db) { SqlFind(s, db, "chtr"); });
  ForEachDatabase("KeyOrderPass/CHTR.DBF", benchmark::kMillisecond,
                  [](auto& s, const auto& db) { KeyOrderPass(s, db); });
  ForEachDatabase("Baseline/SQLite/KeyOrderPass/CHTR.DBF", benchmark::kMillisecond,
                  [](auto& s, const auto& db) { SqlKeyOrderPass(s, db); });
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
