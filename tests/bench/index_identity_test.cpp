// The index files of a build that keeps all its sort pages in memory (the
// default when memory allows, as in the benchmarks) are the bytes of a build
// that keeps to the 589,824-byte page budget and pages out to the temporary
// file: on a generated database of 60,000 names, and on 70,000 equal keys,
// where the record-number bytes repeat every 65,536 records and the order
// among equal sort keys is the sort's own. Both make the temporary file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/appstate.h"
#include "app/database.h"
#include "app/layout.h"
#include "app/startup.h"
#include "dbf/dbf.h"
#include "dbf/dbf_fixture.h"
#include "index/index.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/system.h"
#include "runtime/errors.h"
#include "runtime/hooks.h"
#include "runtime/runtime.h"
#include "support/layers.h"

namespace {

using std::string;

// Whether the temporary sort file was there during a build and the most it
// held, seen from the busy indicator's step, which the build calls.
bool tempSeen = false;
off_t tempBytes = 0;
void (*realSpinnerStep)() = nullptr;
void WatchingSpinnerStep() {
  struct stat st;
  if (::stat(idx::kTempSortFileName, &st) == 0) {
    tempSeen = true;
    tempBytes = std::max(tempBytes, st.st_size);
  }
  realSpinnerStep();
}

class IndexIdentity : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    ASSERT_EQ(::getcwd(savedCwd, sizeof savedCwd), savedCwd);
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  }
  void TearDown() override {
    dbf::CloseDatabases();
    platform::SetMemoryLimit(platform::kDefaultMemoryLimit);
    platform::ClearExitHandlers();
    ASSERT_EQ(::chdir(savedCwd), 0);
  }

  // The program's database start on the test console, with both index files
  // missing; returns their bytes.
  std::vector<string> BuildAtStart(bool limitSortMemory) {
    ::unlink("CHST.IND");
    ::unlink("CHTR.IND");
    test_support::StartLayers(test_support::Layer::App);
    idx::state.LimitSortMemory = limitSortMemory;
    realSpinnerStep = runtime::state.registry.data.SpinnerStep;
    runtime::state.registry.data.SpinnerStep = WatchingSpinnerStep;
    tempSeen = false;
    tempBytes = 0;
    app::DatabaseInit();
    EXPECT_EQ(runtime::state.errors.ErrorCode, 0) << runtime::state.errors.ErrorText;
    dbf::CloseDatabases();
    idx::state.LimitSortMemory = false;
    return {dbf_fixture::ReadBytes(dir.File("CHST.IND")),
            dbf_fixture::ReadBytes(dir.File("CHTR.IND"))};
  }

  dbf_fixture::ScratchDir dir;
  char savedCwd[4096] = {};
};

const string kSubstanceTable = string(VORELIS_SOURCE_DIR) + "/data/pubchem-substances.tsv";

int Generate(const string& dir, const std::vector<string>& options) {
  string command = string(VORELIS_BINARY_DIR) + "/tools/vorelis-gen-db --dir=" + dir +
                   " --input=" + kSubstanceTable;
  for (const string& o : options) command += " " + o;
  command += " >/dev/null";
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(IndexIdentity, GeneratedDatabaseOf60000NamesGivesTheSameFilesEitherWay) {
  ASSERT_TRUE(platform::FileExists(kSubstanceTable)) << kSubstanceTable;
  // Scattered, so that the sort has work to do.
  const std::vector<string> options = {"--substances=12000", "--names=60000", "--order=scattered"};
  ASSERT_EQ(Generate(dir.path(), options), 0);
  const string chtr = dbf_fixture::ReadBytes(dir.File("CHTR.DBF"));
  ASSERT_EQ(chtr.size(), 32 + 2 * 32 + 1 + 60000u * 72 + 1);

  std::vector<string> inMemory = BuildAtStart(false);
  EXPECT_TRUE(tempSeen);
  EXPECT_EQ(tempBytes, 0) << "the default build paged out although memory was free";
  std::vector<string> paged = BuildAtStart(true);
  EXPECT_TRUE(tempSeen);
  EXPECT_GT(tempBytes, 0) << "60,000 entries fit the ten slots of the budget";
  ASSERT_EQ(inMemory[1].size(), 60001u * 32);
  ASSERT_EQ(inMemory[0].size(), 12001u * 32);
  EXPECT_TRUE(inMemory[0] == paged[0]) << "CHST.IND differs";
  EXPECT_TRUE(inMemory[1] == paged[1]) << "CHTR.IND differs";

  // The same seed gives the same database.
  dbf_fixture::ScratchDir again;
  ASSERT_EQ(Generate(again.path(), options), 0);
  EXPECT_TRUE(dbf_fixture::ReadBytes(again.File("CHTR.DBF")) == chtr);
}

TEST_F(IndexIdentity, EqualKeysBeyond65536RecordsKeepTheOrderOfTheSort) {
  // Nearly all names belong to one substance: records r and r + 65,536 of
  // it have equal sort keys.
  dbf_fixture::WriteDbf(
      dir.File("CHST.DBF"), dbf_fixture::FieldsOf(app::kChstLayout),
      {{{"     64-17-5", "C2 H6 O", "46.07"}}, {{"     67-64-1", "C3 H6 O", "58.08"}}});
  std::vector<dbf_fixture::Row> names;
  for (int i = 0; i < 70000; ++i) {
    names.push_back({{i % 7 == 3 ? "     67-64-1" : "     64-17-5", "Name " + std::to_string(i)}});
  }
  dbf_fixture::WriteDbf(dir.File("CHTR.DBF"), dbf_fixture::FieldsOf(app::kChtrLayout), names);

  std::vector<string> inMemory = BuildAtStart(false);
  EXPECT_EQ(tempBytes, 0);
  std::vector<string> paged = BuildAtStart(true);
  EXPECT_GT(tempBytes, 0);
  ASSERT_EQ(inMemory[1].size(), 70001u * 32);
  EXPECT_TRUE(inMemory[1] == paged[1]) << "CHTR.IND differs";
}

}  // namespace
