// The index layer with the real data-file layer: GoTop, SKIP and dEOF in key
// order through a data file whose physical order differs from key order, and
// FIND positioning the data file.
#include "dbf/dbf.h"
#include "index_fixture.h"
#include "runtime/runtime.h"

namespace index_test {
namespace {

using std::string;

// The key: the NAME field, the first slot of the typed buffer (after the
// deleted flag: a length byte and the characters).
string NameKey() {
  const uint8_t* buffer = dbf::CurrentWorkArea()->RecordBuffer;
  return string(reinterpret_cast<const char*>(buffer + 2), buffer[1]);
}

class WithDbf : public IndexTest {
 protected:
  void SetUp() override {
    IndexTest::SetUp();
    test_support::StartLayers({test_support::Layer::Dbf, test_support::Layer::Index});
  }
  void TearDown() override {
    dbf::CloseDatabases();
    IndexTest::TearDown();
  }
  // Records 1..6: PEAR APPLE PLUM FIG APPLE KIWI; key order 2 5 4 6 1 3.
  void UseFruit(const std::vector<int>& deleted = {}) {
    std::vector<dbf_fixture::Row> rows;
    for (const char* name : {"PEAR", "APPLE", "PLUM", "FIG", "APPLE", "KIWI"}) {
      rows.push_back({{name, std::to_string(rows.size() + 1)}});
    }
    for (int d : deleted) rows[std::size_t(d - 1)].deleted = true;
    dbf_fixture::WriteDbf(Path("FRUIT.DBF"), {{"NAME", 'C', 6}, {"NUM", 'N', 4}}, rows);
    dbf::USE("fruit", nullptr, 0);
    ASSERT_EQ(runtime::state.errors.ErrorCode, 0) << runtime::state.errors.ErrorText;
  }
  std::vector<int32_t> SkipToEnd() {
    std::vector<int32_t> out;
    dbf::GoTop();
    while (!dbf::dEOF() && out.size() < 20) {
      out.push_back(dbf::RecNo());
      dbf::SKIP(1);
    }
    return out;
  }
};

TEST_F(WithDbf, GoTopSkipAndEofFollowTheKeyOrder) {
  UseFruit();
  idx::Index_On(NameKey, "fruit");
  ASSERT_EQ(runtime::state.errors.ErrorCode, 0) << runtime::state.errors.ErrorText;
  EXPECT_EQ(SkipToEnd(), (std::vector<int32_t>{2, 5, 4, 6, 1, 3}));
  EXPECT_TRUE(dbf::dEOF());
  EXPECT_EQ(dbf::RecNo(), 7);
  dbf::SKIP(-1);
  EXPECT_EQ(dbf::RecNo(), 3);  // PLUM, the last key
  dbf::SKIP(-2);
  EXPECT_EQ(dbf::RecNo(), 6);
  dbf::SKIP(-10);
  EXPECT_EQ(dbf::RecNo(), 2);
  // Without the index the same calls go in record order.
  idx::CloseIndexes();
  EXPECT_EQ(SkipToEnd(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
}

TEST_F(WithDbf, FindPositionsTheDataFileAndSkipGoesOnFromThere) {
  UseFruit();
  idx::Index_On(NameKey, "fruit");
  idx::FIND("P");
  ASSERT_TRUE(idx::state.Found);
  EXPECT_EQ(dbf::RecNo(), 1);
  EXPECT_EQ(NameKey(), "PEAR  ");
  dbf::SKIP(1);
  EXPECT_EQ(dbf::RecNo(), 3);
  idx::FIND("APPLE");
  EXPECT_EQ(dbf::RecNo(), 2);
  dbf::SKIP(1);
  EXPECT_EQ(dbf::RecNo(), 5);
  idx::FIND("X");
  EXPECT_FALSE(idx::state.Found);
  EXPECT_TRUE(dbf::dEOF());
  EXPECT_EQ(NameKey(), "      ");  // the blank buffer at end of file
  dbf::SKIP(-1);
  EXPECT_EQ(dbf::RecNo(), 3);
  EXPECT_FALSE(dbf::dEOF());
}

TEST_F(WithDbf, HiddenRecordsArePassedOverInKeyOrder) {
  UseFruit({2, 4});
  dbf::state.DeletedHidden = true;
  idx::Index_On(NameKey, "fruit");
  EXPECT_EQ(dbf::RecNo(), 5);  // opening order 1 skips the hidden APPLE
  EXPECT_EQ(SkipToEnd(), (std::vector<int32_t>{5, 6, 1, 3}));
  idx::FIND("F");  // only the hidden FIG begins with F
  EXPECT_FALSE(idx::state.Found);
  EXPECT_TRUE(dbf::dEOF());
  dbf::SKIP(-1);
  EXPECT_EQ(dbf::RecNo(), 3);
  dbf::state.DeletedHidden = false;
}

TEST_F(WithDbf, OpeningOrder2NeverMovesTheDataFile) {
  UseFruit();
  idx::MakeIndex(NameKey, "second");
  dbf::SKIP(3);
  ASSERT_EQ(dbf::RecNo(), 4);
  idx::SET_INDEX_TO(NameKey, "second", 2);
  ASSERT_EQ(runtime::state.errors.ErrorCode, 0) << runtime::state.errors.ErrorText;
  EXPECT_EQ(dbf::RecNo(), 4);
  EXPECT_EQ(idx::SavedKey(2), "FIG   ");
  // Order 2 does not drive navigation.
  dbf::SKIP(1);
  EXPECT_EQ(dbf::RecNo(), 5);
}

TEST_F(WithDbf, EachWorkAreaHasItsOwnMasterIndex) {
  UseFruit();
  idx::Index_On(NameKey, "fruit");
  dbf::Select(2);
  std::vector<dbf_fixture::Row> rows{{{"B"}}, {{"C"}}, {{"A"}}};
  dbf_fixture::WriteDbf(Path("OTHER.DBF"), {{"NAME", 'C', 1}}, rows);
  dbf::USE("other", nullptr, 0);
  idx::Index_On(NameKey, "other");
  ASSERT_EQ(runtime::state.errors.ErrorCode, 0) << runtime::state.errors.ErrorText;
  EXPECT_EQ(SkipToEnd(), (std::vector<int32_t>{3, 1, 2}));
  dbf::Select(1);
  EXPECT_EQ(SkipToEnd(), (std::vector<int32_t>{2, 5, 4, 6, 1, 3}));
  EXPECT_NE(idx::state.areas[1].nodeCache.get(), idx::state.areas[2].nodeCache.get());
  // Closing the data file closes its indexes.
  dbf::USE("", nullptr, 0);
  EXPECT_FALSE(idx::IndexActive());
}

TEST_F(WithDbf, SkipThroughADamagedIndexEndsInAnErrorInsteadOfGoingRound) {
  std::vector<dbf_fixture::Row> rows{{{"M"}}, {{"C"}}, {{"B"}}};
  dbf_fixture::WriteDbf(Path("LOOP.DBF"), {{"NAME", 'C', 1}}, rows);
  dbf::USE("loop", nullptr, 0);
  // "B" lies in the right subtree of "C": its successor would be "C" again.
  Write("LOOP.IND", HeaderRecord(2, 1, 1, 3) + NodeRecord(1, 1, 0, 2, 0, "M") +
                        NodeRecord(2, 2, 3, 0, 1, "C") + NodeRecord(3, 3, 0, 0, 2, "B"));
  runtime::state.errors.HaltOnError = false;
  idx::SET_INDEX_TO(NameKey, "loop", 1);
  ASSERT_EQ(runtime::state.errors.ErrorCode, 0) << runtime::state.errors.ErrorText;
  dbf::GoTop();
  int skips = 0;
  while (runtime::state.errors.ErrorCode == 0 && skips < 100) {
    dbf::SKIP(1);
    ++skips;
  }
  EXPECT_EQ(runtime::state.errors.ErrorCode, 222);
  EXPECT_LE(skips, 4);
  EXPECT_EQ(runtime::state.errors.ErrorText,
            cp437("Beschädigte Indexdatei. \r\nUngültige Verknüpfung der Knoten in ") +
                Path("LOOP.IND") + kDeleteHint);
}

}  // namespace
}  // namespace index_test
