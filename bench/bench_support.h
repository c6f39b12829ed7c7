// What the benchmarks on the generated databases share: where the databases
// are, the program started on the test console in a database's directory,
// other programs run as baselines, and the SQLite copy of a database.
//
// bench/run generates the databases (tools/gen-db) and names their
// directories in VORELIS_BENCH_BIG (200,000 substances with 1,000,000 names in
// CAS order, as vorelis-import writes them), VORELIS_BENCH_SCATTERED (the
// same in a scattered record order) and VORELIS_BENCH_SMALL (2,000 with
// 10,000); each directory holds CHST.DBF, CHTR.DBF and the keys and names as
// text files.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/appstate.h"
#include "app/database.h"
#include "app/menu.h"
#include "app/records.h"
#include "app/startup.h"
#include "dbf/dbf.h"
#include "index/index.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/system.h"
#include "runtime/errors.h"
#include "runtime/runtime.h"
#include "support/layers.h"

extern char** environ;

namespace bench {

struct Database {
  const char* label;  // "big" or "small"
  const char* variable;
};
inline constexpr Database kDatabases[] = {{"big", "VORELIS_BENCH_BIG"},
                                          {"scattered", "VORELIS_BENCH_SCATTERED"},
                                          {"small", "VORELIS_BENCH_SMALL"}};

// With BENCH_MEMORY_OUT set, a thread samples the process's memory every
// millisecond and writes the peaks to that file at the end: the resident set
// (mapped file pages included) and the private part of it (resident minus
// file-backed and shared pages: heap, stacks, buffers). Only bench/run's
// memory runs set it, so that the timed runs have no sampler beside them.
struct MemorySampler {
  std::atomic<bool> stop{false};
  long peakResident = 0, peakPrivate = 0;
  std::thread thread;
  std::string out;
  MemorySampler() {
    const char* path = std::getenv("BENCH_MEMORY_OUT");
    if (!path || !*path) return;
    out = path;
    thread = std::thread([this] {
      const long page = ::sysconf(_SC_PAGESIZE);
      while (!stop.load()) {
        long size = 0, resident = 0, shared = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
          if (std::fscanf(f, "%ld %ld %ld", &size, &resident, &shared) == 3) {
            peakResident = std::max(peakResident, resident * page);
            peakPrivate = std::max(peakPrivate, (resident - shared) * page);
          }
          std::fclose(f);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }
  ~MemorySampler() {
    if (!thread.joinable()) return;
    stop = true;
    thread.join();
    if (FILE* f = std::fopen(out.c_str(), "w")) {
      std::fprintf(f, "%ld %ld\n", peakResident, peakPrivate);
      std::fclose(f);
    }
  }
};
inline MemorySampler memorySampler;

inline std::string DatabaseDir(const Database& db) {
  const char* dir = std::getenv(db.variable);
  if (!dir || !*dir) {
    std::fprintf(stderr, "%s is not set: run the benchmarks through bench/run\n", db.variable);
    std::exit(2);
  }
  return dir;
}

inline bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

inline void Remove(const std::string& path) {
  ::unlink(path.c_str());
}

inline void Fatal(const std::string& what) {
  std::fprintf(stderr, "benchmark setup failed: %s (error %u: %s)\n", what.c_str(),
               runtime::state.errors.ErrorCode, runtime::state.errors.ErrorText.c_str());
  std::exit(1);
}

// The program on the test console, its layers started afresh, in dir.
inline void StartProgram(const std::string& dir) {
  if (::chdir(dir.c_str()) != 0) Fatal("cannot enter " + dir);
  test_support::StartLayers(test_support::Layer::App);
}

// The database start of the program: both data files with their indexes
// (built when missing).
inline void OpenDatabase(const std::string& dir) {
  StartProgram(dir);
  app::DatabaseInit();
  if (runtime::state.errors.ErrorCode != 0) Fatal("database start in " + dir);
}

inline void CloseDatabase() {
  dbf::CloseDatabases();
  platform::FlushKeys();
}

// Runs a program to its end; its standard output goes to out (a file
// name, or /dev/null). Returns the exit status.
inline int Run(const std::vector<std::string>& argv, const std::string& out = "/dev/null") {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether two files hold the same bytes (read a block at a time, so that
// the comparison adds nothing to the memory the benchmark measures).
inline bool SameBytes(const std::string& a, const std::string& b) {
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  if (!fa || !fb) return false;
  std::vector<char> ba(1 << 16), bb(1 << 16);
  for (;;) {
    fa.read(ba.data(), std::streamsize(ba.size()));
    fb.read(bb.data(), std::streamsize(bb.size()));
    const std::streamsize n = fa.gcount();
    if (n != fb.gcount() || std::memcmp(ba.data(), bb.data(), std::size_t(n)) != 0) return false;
    if (n < std::streamsize(ba.size())) return true;  // both ended
  }
}

inline std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// --- SQLite: the database's two files as tables, with an index on the CAS
// number; made once next to the data files and kept.
struct Sql {
  sqlite3* db = nullptr;
  ~Sql() {
    if (db) sqlite3_close(db);
  }
  void Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
      std::string e = error ? error : "?";
      sqlite3_free(error);
      throw std::runtime_error(e);
    }
  }
  sqlite3_stmt* Prepare(const char* sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
      throw std::runtime_error(sqlite3_errmsg(db));
    }
    return st;
  }
};

// The records of a dBASE file: header length, record length, count.
struct DbfBytes {
  std::string bytes;
  std::size_t header = 0, length = 0, count = 0;
  const char* Record(std::size_t i) const { return bytes.data() + header + i * length; }
};
inline DbfBytes ReadDbf(const std::string& path) {
  DbfBytes d;
  std::ifstream in(path, std::ios::binary);
  d.bytes.assign(std::istreambuf_iterator<char>(in), {});
  auto u = [&](std::size_t at) { return std::size_t(uint8_t(d.bytes[at])); };
  d.count = u(4) | u(5) << 8 | u(6) << 16 | u(7) << 24;
  d.header = u(8) | u(9) << 8;
  d.length = u(10) | u(11) << 8;
  return d;
}

inline std::size_t DbfRecordCount(const std::string& path) {
  unsigned char h[8] = {};
  std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(h), sizeof h);
  return std::size_t(h[4]) | std::size_t(h[5]) << 8 | std::size_t(h[6]) << 16 |
         std::size_t(h[7]) << 24;
}

// Where the SQLite copy takes its columns from in the stored records.
inline constexpr std::size_t kChstCas = app::FileFieldOffset(app::kChstLayout, app::kChstCasNr),
                             kChstFormula =
                                 app::FileFieldOffset(app::kChstLayout, app::kChstSummenformel),
                             kChstRest = app::FileFieldOffset(app::kChstLayout, app::kChstMolmasse),
                             kChtrCas = app::FileFieldOffset(app::kChtrLayout, app::kChtrCasNr),
                             kChtrName = app::FileFieldOffset(app::kChtrLayout, app::kChtrName);
inline constexpr int kCasWidth = app::kChstLayout[app::kChstCasNr].width,
                     kFormulaWidth = app::kChstLayout[app::kChstSummenformel].width,
                     kNameWidth = app::kChtrLayout[app::kChtrName].width;

inline void OpenSql(Sql& sql, const std::string& dir) {
  const std::string path = dir + "/bench.sqlite";
  if (!Exists(path)) {
    const std::string building = path + ".new";
    Remove(building);
    Sql make;
    if (sqlite3_open(building.c_str(), &make.db) != SQLITE_OK) Fatal("cannot create " + building);
    make.Exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
    make.Exec("CREATE TABLE chst(cas TEXT, formula TEXT, record BLOB);");
    make.Exec("CREATE TABLE chtr(cas TEXT, name TEXT);");
    make.Exec("BEGIN");
    {
      DbfBytes chst = ReadDbf(dir + "/CHST.DBF");
      sqlite3_stmt* st = make.Prepare("INSERT INTO chst VALUES(?, ?, ?)");
      for (std::size_t i = 0; i < chst.count; ++i) {
        const char* r = chst.Record(i);
        sqlite3_bind_text(st, 1, r + kChstCas, kCasWidth, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, r + kChstFormula, kFormulaWidth, SQLITE_TRANSIENT);
        sqlite3_bind_blob(st, 3, r + kChstRest, int(chst.length - kChstRest), SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
      }
      sqlite3_finalize(st);
    }
    {
      DbfBytes chtr = ReadDbf(dir + "/CHTR.DBF");
      sqlite3_stmt* st = make.Prepare("INSERT INTO chtr VALUES(?, ?)");
      for (std::size_t i = 0; i < chtr.count; ++i) {
        const char* r = chtr.Record(i);
        sqlite3_bind_text(st, 1, r + kChtrCas, kCasWidth, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, r + kChtrName, kNameWidth, SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
      }
      sqlite3_finalize(st);
    }
    make.Exec("COMMIT");
    make.Exec("CREATE INDEX chst_cas ON chst(cas); CREATE INDEX chtr_cas ON chtr(cas);");
    sqlite3_close(make.db);
    make.db = nullptr;
    if (::rename(building.c_str(), path.c_str()) != 0) Fatal("cannot rename " + building);
  }
  if (sqlite3_open_v2(path.c_str(), &sql.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    Fatal("cannot open " + path);
  }
}

// Registers fn once for each database, named "<name>/<label>", timed in
// real time (the baselines run as other processes) in the given unit.
template <typename Fn>
void ForEachDatabase(const std::string& name, benchmark::TimeUnit unit, Fn fn) {
  for (const Database& db : kDatabases) {
    benchmark::RegisterBenchmark((name + "/" + db.label).c_str(),
                                 [fn, db](benchmark::State& state) { fn(state, db); })
        ->Unit(unit)
        ->UseRealTime();
  }
}

}  // namespace bench
