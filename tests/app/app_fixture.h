// A fresh program on the test console in a scratch directory: every layer
// started anew, and helpers that write small CHST.DBF and CHTR.DBF files in
// the layout the program opens, and read the screen.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/appstate.h"
#include "app/database.h"
#include "app/layout.h"
#include "app/records.h"
#include "app/startup.h"
#include "dbf/dbf.h"
#include "dbf/dbf_fixture.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/system.h"
#include "platform/video.h"
#include "screen/screen.h"
#include "support/layers.h"

namespace app_test {

// One substance as the test writes it; texts are CP437.
struct Substance {
  std::string cas;  // 11-character form
  std::string formula;
  std::string mass;  // as stored, "46.070"; empty for a blank field
  std::string remark;
};
struct TrivialName {
  std::string cas;
  std::string name;
};

inline const std::vector<dbf_fixture::Field> kChstFields = dbf_fixture::FieldsOf(app::kChstLayout);
inline const std::vector<dbf_fixture::Field> kChtrFields = dbf_fixture::FieldsOf(app::kChtrLayout);

// The text of count cells from (column, row).
inline std::string TextAt(int column, int row, int count) {
  std::string s;
  const uint8_t* v = platform::VideoMemory();
  for (int i = 0; i < count; ++i)
    s += static_cast<char>(v[(screen::CellIndex(column, row) + i) * 2]);
  return s;
}
inline uint8_t AttrAt(int column, int row) {
  return platform::VideoMemory()[screen::CellIndex(column, row) * 2 + 1];
}
// A whole row without its trailing blanks.
inline std::string Row(int row) {
  return screen::TrimRight(TextAt(1, row, 80));
}
// True when some row of the screen holds the text.
inline bool ScreenShows(const std::string& text) {
  for (int row = 1; row <= platform::kScreenRows; ++row) {
    if (TextAt(1, row, 80).find(text) != std::string::npos) return true;
  }
  return false;
}

// The CAS numbers the last search found, without the blank entries.
inline std::vector<std::string> Found() {
  std::vector<std::string> found;
  for (const std::string& cas : app::state.data.FoundCas) {
    if (cas != std::string(app::kCasLength, ' ')) found.push_back(cas);
  }
  return found;
}

inline std::string F(uint8_t scan) {
  return platform::ExtKey(scan);
}

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dbf_fixture::EnterDir(dir, savedCwd).empty());
    test_support::StartLayers(test_support::Layer::App);
  }
  void TearDown() override {
    dbf::CloseDatabases();
    platform::FlushKeys();
    platform::SetTestDate(nullptr);
    platform::ClearExitHandlers();
    ASSERT_EQ(::chdir(savedCwd), 0);
  }

  void WriteDatabase(const std::vector<Substance>& substances,
                     const std::vector<TrivialName>& names) {
    std::vector<dbf_fixture::Row> chst, chtr;
    for (const Substance& s : substances) {
      chst.push_back({{s.cas, s.formula, s.mass, "", "", "", "", "", s.remark}});
    }
    for (const TrivialName& n : names) chtr.push_back({{n.cas, n.name}});
    dbf_fixture::WriteDbf(dir.File("CHST.DBF"), kChstFields, chst);
    dbf_fixture::WriteDbf(dir.File("CHTR.DBF"), kChtrFields, chtr);
  }

  // Writes the database and opens it as the program does at start.
  void Open(const std::vector<Substance>& substances, const std::vector<TrivialName>& names) {
    WriteDatabase(substances, names);
    app::DatabaseInit();
  }

  // Runs a function with the keys typed; it must wait for a key once they
  // are used up, so that the screen it shows then can be read.
  template <typename Fn>
  void RunUntilKeysRunOut(Fn fn, const std::string& keys) {
    platform::TypeKeys(keys);
    EXPECT_THROW(fn(), platform::KeyScriptEmpty);
  }
  // Runs a function to its end with the keys typed.
  template <typename Fn>
  void RunToEnd(Fn fn, const std::string& keys) {
    platform::TypeKeys(keys);
    EXPECT_NO_THROW(fn());
  }

  dbf_fixture::ScratchDir dir;
  char savedCwd[4096] = {};
};

}  // namespace app_test
