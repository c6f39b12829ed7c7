// The common ground of the reliability tests: the toolkit's layers started
// afresh in a scratch directory that is the current one, errors recorded
// instead of halting, and checks that a failure leaves no file open and no
// file behind.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "app/layout.h"
#include "dbf/dbf.h"
#include "dbf/dbf_fixture.h"
#include "index/index.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/system.h"
#include "platform/video.h"
#include "runtime/errors.h"
#include "runtime/hooks.h"
#include "runtime/runtime.h"
#include "support/layers.h"

namespace reliability {

using dbf_fixture::Field;
using dbf_fixture::HeaderOptions;
using dbf_fixture::Row;

// The descriptors open in this process.
inline int OpenDescriptors() {
  int count = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] != '.') ++count;
    }
    closedir(d);
  }
  return count;
}

// The names in a directory.
inline std::set<std::string> DirectoryEntries(const std::string& path) {
  std::set<std::string> names;
  if (DIR* d = opendir(path.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.insert(n);
    }
    closedir(d);
  }
  return names;
}

// The key of the test indexes: the first field's text (a character field).
inline std::string FirstFieldKey() {
  dbf::WorkArea* area = dbf::CurrentWorkArea();
  if (!area || area->FieldCount == 0) return {};
  const uint8_t* slot = area->RecordBuffer + 1;
  return std::string(reinterpret_cast<const char*>(slot + 1), slot[0]);
}

// Name records: an 11-character key and a name, as the program's files hold.
inline const std::vector<Field>& NameFields() {
  static const std::vector<Field> fields = dbf_fixture::FieldsOf(app::kChtrLayout);
  return fields;
}
// n records with distinct keys in a scrambled order (a fixed sequence).
inline std::vector<Row> NameRows(int n) {
  std::vector<Row> rows;
  uint32_t x = 2463534242u;
  for (int i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    char key[16];
    std::snprintf(key, sizeof key, "%07u-%03d", x % 10000000u, i % 1000);
    rows.push_back(Row{{key, "Name " + std::to_string(i + 1)}});
  }
  return rows;
}

// Row (1-based) of the screen as text, trailing blanks removed.
inline std::string ScreenLine(int row) {
  std::string line;
  for (int column = 0; column < platform::kColumns; ++column) {
    line += char(platform::VideoMemory()[((row - 1) * platform::kColumns + column) * 2]);
  }
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

class ReliabilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cwd = dbf_fixture::EnterDir(dir, savedCwd);
    ASSERT_FALSE(cwd.empty());
    test_support::StartLayers({test_support::Layer::Dbf, test_support::Layer::Index});
    runtime::state.errors.HaltOnError = false;
    descriptorsAtStart = OpenDescriptors();
  }
  void TearDown() override {
    runtime::state.errors.HaltOnError = false;
    runtime::WithoutHalt([] { dbf::CloseDatabases(); });
    platform::ClearExitHandlers();
    platform::SetMemoryLimit(platform::kDefaultMemoryLimit);
    platform::InjectWriteFault(-1);
    ASSERT_EQ(::chdir(savedCwd), 0);
  }

  // The full name that the layers give a file of the scratch directory.
  std::string Full(const std::string& name) const { return cwd + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const {
    dbf_fixture::WriteBytes(dir.File(name), bytes);
  }
  std::string Bytes(const std::string& name) const {
    return dbf_fixture::ReadBytes(dir.File(name));
  }
  std::set<std::string> Files() const { return DirectoryEntries(dir.path()); }

  uint16_t Code() const { return runtime::state.errors.ErrorCode; }
  const std::string& Text() const { return runtime::state.errors.ErrorText; }

  // Opens name in work area 1 with a buffer of the layer's own.
  void Use(const std::string& name) {
    dbf::Select(1);
    dbf::USE(name, nullptr, 0);
  }

  dbf_fixture::ScratchDir dir;
  char savedCwd[4096] = {};
  std::string cwd;
  int descriptorsAtStart = 0;
};

}  // namespace reliability
