// The common ground of the data-file layer's tests: a fresh layer, a scratch
// directory as the current directory, errors recorded instead of halting.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "dbf/dbf.h"
#include "dbf/dbf_fixture.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/system.h"
#include "runtime/errors.h"
#include "runtime/hooks.h"
#include "runtime/language.h"
#include "runtime/runtime.h"
#include "support/layers.h"

namespace dbf_test {

using dbf_fixture::Field;
using dbf_fixture::HeaderOptions;
using dbf_fixture::Row;

class DbfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cwd = dbf_fixture::EnterDir(dir, savedCwd);
    ASSERT_FALSE(cwd.empty());
    test_support::StartLayers(test_support::Layer::Dbf);
    runtime::state.errors.HaltOnError = false;
    runtime::state.lang.DateFormat = 5;
    runtime::state.lang.Century = false;
  }
  void TearDown() override {
    dbf::CloseDatabases();
    platform::ClearExitHandlers();
    platform::SetMemoryLimit(platform::kDefaultMemoryLimit);
    ASSERT_EQ(::chdir(savedCwd), 0);
  }

  // The full name that USE gives a file of the scratch directory.
  std::string Full(const std::string& name) const { return cwd + "/" + name; }

  std::string Write(const std::string& name, const std::vector<Field>& fields,
                    const std::vector<Row>& rows, const HeaderOptions& options = {}) {
    return dbf_fixture::WriteDbf(dir.File(name), fields, rows, options);
  }

  uint16_t Code() const { return runtime::state.errors.ErrorCode; }
  const std::string& Text() const { return runtime::state.errors.ErrorText; }

  dbf_fixture::ScratchDir dir;
  char savedCwd[4096] = {};
  std::string cwd;
};

// Reads the typed slots of a buffer in order.
struct SlotReader {
  const uint8_t* p;
  explicit SlotReader(const uint8_t* buffer) : p(buffer) {}
  uint8_t Byte() { return *p++; }
  std::string Text(int room) {
    std::string t(reinterpret_cast<const char*>(p + 1), p[0]);
    p += room + 1;
    return t;
  }
  int32_t Int() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(p[i]) << (8 * i);
    p += 4;
    return static_cast<int32_t>(v);
  }
  double Real() {
    double v = dbf::LoadReal6(p);
    p += 6;
    return v;
  }
};

}  // namespace dbf_test
