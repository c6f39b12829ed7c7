// The files vorelis-import writes, opened by the program's own data-file
// layer with the record buffers of the application.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "dbf/dbf.h"
#include "dbf/dbf_test_support.h"
#include "runtime/errors.h"
#include "runtime/runtime.h"

namespace {

namespace fs = std::filesystem;

const std::string kTool = VORELIS_BINARY_DIR "/tools/vorelis-import";
const std::string kSource = VORELIS_SOURCE_DIR;

int CountLines(const std::string& path) {
  std::ifstream in(path);
  int n = 0;
  for (std::string line; std::getline(in, line);) ++n;
  return n;
}

// Text slot of a typed buffer: a length byte, then room characters.
std::string Slot(const uint8_t* at) {
  return std::string(reinterpret_cast<const char*>(at + 1), at[0]);
}

// The data-file layer's own test ground: a fresh layer, a scratch directory
// as the current directory, errors recorded instead of halting.
class DbfLayerReadsImport : public dbf_test::DbfTest {
 protected:
  void SetUp() override {
    dbf_test::DbfTest::SetUp();
    ASSERT_TRUE(fs::exists(kTool)) << "vorelis-import is not built";
    started = std::time(nullptr);
    std::string cmd = "'" + kTool + "' --dir '" + cwd + "' '" + kSource +
                      "/demo/substances.csv' '" + kSource + "/demo/names.csv'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  std::time_t started = 0;  // when the import began
};

TEST_F(DbfLayerReadsImport, BothFilesOpenWithTheApplicationsBuffersInCasOrder) {
  uint8_t chst[273], chtr[74];
  dbf::Select(1);
  dbf::USE("CHST.DBF", chst, sizeof chst);
  ASSERT_EQ(runtime::state.errors.ErrorCode, 0) << runtime::state.errors.ErrorText;
  dbf::Select(2);
  dbf::USE("CHTR.DBF", chtr, sizeof chtr);
  ASSERT_EQ(runtime::state.errors.ErrorCode, 0) << runtime::state.errors.ErrorText;

  // The date of the import: of its start or, past a midnight, of now.
  auto date = [](std::time_t t) {
    std::tm d = *std::localtime(&t);
    char text[40];
    std::snprintf(text, sizeof text, "%02d.%02d.%02d", d.tm_mday, d.tm_mon + 1, d.tm_year % 100);
    return std::string(text);
  };
  EXPECT_THAT(dbf::LUpdate(), ::testing::AnyOf(date(started), date(std::time(nullptr))));
  EXPECT_EQ(dbf::RecCount(), CountLines(kSource + "/demo/names.csv") - 1);

  std::string previous;
  bool ethanol_named = false;
  for (dbf::GoTop(); !dbf::dEOF(); dbf::SKIP(1)) {
    std::string cas = Slot(chtr + 1);
    ASSERT_EQ(cas.size(), 11u);
    EXPECT_LE(previous, cas);
    previous = cas;
    ethanol_named |= cas == "    64-17-5" && Slot(chtr + 13) == "Weingeist" + std::string(51, ' ');
  }
  EXPECT_TRUE(ethanol_named);

  dbf::Select(1);
  EXPECT_EQ(dbf::RecCount(), CountLines(kSource + "/demo/substances.csv") - 1);
  previous.clear();
  bool ethanol = false;
  for (dbf::GoTop(); !dbf::dEOF(); dbf::SKIP(1)) {
    std::string cas = Slot(chst + 1);
    EXPECT_LT(previous, cas);
    previous = cas;
    if (cas != "    64-17-5") continue;
    ethanol = true;
    EXPECT_EQ(Slot(chst + 13), "C2 H6 O" + std::string(13, ' '));
    EXPECT_NEAR(dbf::LoadReal6(chst + 34), 46.07, 1e-9);
    EXPECT_EQ(Slot(chst + 40), "-114,1  ");
    EXPECT_EQ(Slot(chst + 49), "78,3    ");
    EXPECT_EQ(Slot(chst + 58), "0,789 ");
  }
  EXPECT_TRUE(ethanol);
  EXPECT_EQ(runtime::state.errors.ErrorCode, 0) << runtime::state.errors.ErrorText;
}

}  // namespace
