// Navigation in record order and, through the index layer's operations, in
// key order; the ends of the file, hidden records, damaged files.
#include "dbf_test_support.h"
#include "runtime/runtime.h"
#include "support/case_names.h"

namespace dbf_test {
namespace {

const std::vector<Field> kFields = {{"NAME", 'C', 4}, {"NR", 'N', 3}};
constexpr uint16_t kSize = 1 + 5 + 4;

std::vector<Row> Rows(int count, const std::vector<int>& deleted = {}) {
  std::vector<Row> rows;
  for (int i = 1; i <= count; ++i) {
    bool del = std::find(deleted.begin(), deleted.end(), i) != deleted.end();
    rows.push_back({{"R" + std::to_string(i), std::to_string(i)}, del});
  }
  return rows;
}

class NavigationTest : public DbfTest {
 public:
  void Open(int count, const std::vector<int>& deleted = {}) {
    Write("N.DBF", kFields, Rows(count, deleted));
    dbf::USE("n", buffer, kSize);
    ASSERT_EQ(Code(), 0) << Text();
  }
  std::string Name() const { return std::string(reinterpret_cast<const char*>(buffer + 2), 4); }
  int32_t Number() const {
    return int32_t(buffer[6] | buffer[7] << 8 | buffer[8] << 16 | uint32_t(buffer[9]) << 24);
  }
  bool Bof() const { return dbf::CurrentWorkArea()->AtBof; }
  uint8_t buffer[kSize] = {};
};

struct SkipCase {
  int32_t start;  // 0: at end of file
  int32_t n;
  int32_t recNo;
  bool eof, bof;
};

void PrintTo(const SkipCase& c, std::ostream* os) {
  *os << "from " << (c.start ? std::to_string(c.start) : std::string("end")) << " SKIP(" << c.n
      << ")";
}

class SkipTable : public NavigationTest, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(SkipTable, EndsWhereExpected) {
  const SkipCase& c = GetParam();
  Open(5);
  dbf::GO(c.start == 0 ? 6 : c.start);
  dbf::SKIP(c.n);
  EXPECT_EQ(Code(), 0) << Text();
  EXPECT_EQ(dbf::RecNo(), c.recNo);
  EXPECT_EQ(dbf::dEOF(), c.eof);
  EXPECT_EQ(Bof(), c.bof);
  if (c.eof) {
    EXPECT_EQ(Name(), "    ");
    EXPECT_EQ(Number(), 0);
  } else {
    EXPECT_EQ(Name(), ("R" + std::to_string(c.recNo) + "  ").substr(0, 4));
    EXPECT_EQ(Number(), c.recNo);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SkipTable,
    ::testing::Values(SkipCase{5, 1, 6, true, false},   // on the last
                      SkipCase{1, -1, 1, false, true},  // on the first
                      SkipCase{2, 5, 6, true, false},   // three left
                      SkipCase{2, 3, 5, false, false}, SkipCase{1, 1, 2, false, false},
                      SkipCase{4, -2, 2, false, false}, SkipCase{3, -5, 1, false, true},
                      SkipCase{3, 0, 3, false, false},
                      SkipCase{0, 0, 6, true, false},  // at the end
                      SkipCase{0, -1, 5, false, false}, SkipCase{0, -7, 1, false, true}),
    [](const auto& info) { return test_support::NamePart(::testing::PrintToString(info.param)); });

TEST_F(NavigationTest, BeyondTheEnd) {
  Open(3);
  dbf::SKIP(2);
  dbf::SKIP(1);
  ASSERT_TRUE(dbf::dEOF());
  dbf::SKIP(1);
  EXPECT_EQ(Code(), 212);
  EXPECT_EQ(Text(), "Datenbank \"" + Full("N.DBF") + "\" ist jenseits vom EOF. [SKIP]");
  EXPECT_EQ(dbf::RecNo(), 4);
}

TEST_F(NavigationTest, BeforeTheFirstTwice) {
  Open(3);
  dbf::SKIP(-1);
  ASSERT_TRUE(Bof());
  dbf::CurrentWorkArea()->RawRecord[1] = 'X';  // a second read would show
  dbf::SKIP(-1);
  EXPECT_EQ(Code(), 0);
  EXPECT_TRUE(Bof());
  EXPECT_EQ(dbf::RecNo(), 1);
  EXPECT_EQ(dbf::CurrentWorkArea()->RawRecord[1], 'X');
  dbf::SKIP(1);
  EXPECT_FALSE(Bof());
  EXPECT_EQ(dbf::RecNo(), 2);
}

TEST_F(NavigationTest, EmptyFile) {
  Open(0);
  dbf::GoTop();
  EXPECT_EQ(Code(), 0);
  EXPECT_EQ(dbf::RecNo(), 0);
  EXPECT_EQ(Name(), "    ");
  dbf::SKIP(-1);
  EXPECT_EQ(Code(), 212);
  EXPECT_EQ(Text(), "Datenbank \"" + Full("N.DBF") + "\" ist leer. [SKIP]");
  dbf::SKIP(1);
  EXPECT_EQ(Code(), 212);
  EXPECT_EQ(Text(), "Datenbank \"" + Full("N.DBF") + "\" ist jenseits vom EOF. [SKIP]");
  dbf::SKIP(0);
  EXPECT_EQ(Code(), 0);
  EXPECT_TRUE(dbf::dEOF());
  EXPECT_TRUE(Bof());
}

// Records held for a scan on other threads: a second hold gets none while
// they are held, the file may close meanwhile and they stay readable, and
// the holder lets go of them when it goes, wherever it is handed on to.
TEST_F(NavigationTest, HeldRecordsAreLetGoOfWhenTheirHolderGoes) {
  Open(3);
  const dbf::WorkArea* area = dbf::CurrentWorkArea();
  {
    dbf::HeldRecords held = dbf::HoldRecords();
    ASSERT_NE(held.first, nullptr);
    EXPECT_EQ(held.count, 3);
    EXPECT_TRUE(area->MappingHeld);
    EXPECT_EQ(dbf::HoldRecords().first, nullptr);
    dbf::HeldRecords handedOn = std::move(held);
    EXPECT_EQ(held.first, nullptr);
    EXPECT_TRUE(area->MappingHeld);
  }
  EXPECT_FALSE(area->MappingHeld);
  std::string second;
  {
    dbf::HeldRecords held = dbf::HoldRecords();
    ASSERT_NE(held.first, nullptr);
    dbf::CloseDatabases();
    second.assign(reinterpret_cast<const char*>(held.first + held.length + 1), 4);
  }
  EXPECT_EQ(second, "R2  ");
  Open(3);
  dbf::HeldRecords again = dbf::HoldRecords();
  EXPECT_NE(again.first, nullptr);
}

class ReadPaths : public NavigationTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    NavigationTest::SetUp();
    dbf::state.UseMapping = GetParam();
  }
};

TEST_P(ReadPaths, SkipZeroReadsTheFileAgain) {
  Open(3);
  dbf::GO(2);
  EXPECT_EQ(dbf::CurrentWorkArea()->Mapping != nullptr, GetParam());
  std::string bytes = dbf_fixture::ReadBytes(Full("N.DBF"));
  std::size_t at = 32 + 2 * 32 + 1 + 8 + 1;  // name of record 2
  bytes.replace(at, 4, "NEU ");
  dbf_fixture::WriteBytes(Full("N.DBF"), bytes);
  EXPECT_EQ(Name(), "R2  ");
  dbf::SKIP(0);
  EXPECT_EQ(Code(), 0);
  EXPECT_EQ(Name(), "NEU ");
  EXPECT_EQ(dbf::RecNo(), 2);
}

TEST_P(ReadPaths, CountLargerThanTheFileHolds) {
  HeaderOptions o;
  o.recordCount = 5;
  o.endOfFileMark = false;
  Write("N.DBF", kFields, Rows(3), o);
  dbf::USE("n", buffer, kSize);
  ASSERT_EQ(Code(), 0);
  dbf::SKIP(2);
  EXPECT_EQ(Code(), 0);
  EXPECT_EQ(Name(), "R3  ");
  dbf::SKIP(1);
  EXPECT_EQ(Code(), 213);
  EXPECT_EQ(Text(), "Datei:  " + Full("N.DBF") + "  [GetDbfRecord]");
  EXPECT_EQ(dbf::RecNo(), 3);
  dbf::GO(5);
  EXPECT_EQ(Code(), 213);
}

TEST_P(ReadPaths, RecordCutShortAtTheEnd) {
  HeaderOptions o;
  o.endOfFileMark = false;
  std::string bytes = dbf_fixture::DbfImage(kFields, Rows(3), o);
  bytes.resize(bytes.size() - 3);
  dbf_fixture::WriteBytes(Full("N.DBF"), bytes);
  dbf::USE("n", buffer, kSize);
  ASSERT_EQ(Code(), 0);
  dbf::GO(3);
  EXPECT_EQ(Code(), 213);
  EXPECT_EQ(Text(), "Datei:  " + Full("N.DBF") + "  [GetDbfRecord]");
  dbf::GO(2);
  EXPECT_EQ(Code(), 0);
  EXPECT_EQ(Name(), "R2  ");
}

TEST_P(ReadPaths, RecordsAddedAfterOpeningAreRead) {
  Open(2);
  HeaderOptions o;
  o.recordCount = 2;  // the count as it was when the file was opened
  Write("N.DBF", kFields, Rows(4), o);
  dbf::CurrentWorkArea()->RecCount = 4;  // as a later header read would see it
  dbf::GO(4);
  EXPECT_EQ(Code(), 0) << Text();
  EXPECT_EQ(Name(), "R4  ");
}

INSTANTIATE_TEST_SUITE_P(MappedAndRead, ReadPaths, ::testing::Bool(),
                         ::testing::PrintToStringParamName());

TEST_F(NavigationTest, GoPositionsOrRefuses) {
  Open(4);
  dbf::GO(3);
  EXPECT_EQ(Code(), 0);
  EXPECT_EQ(Name(), "R3  ");
  dbf::GO(5);
  EXPECT_EQ(Code(), 0);
  EXPECT_TRUE(dbf::dEOF());
  EXPECT_EQ(dbf::RecNo(), 5);
  EXPECT_EQ(Name(), "    ");
  for (int32_t bad : {0, -1}) {
    dbf::GO(bad);
    EXPECT_EQ(Code(), 212);
    EXPECT_EQ(Text(), cp437("Ungültige Datensatznr. = ") + std::to_string(bad) + " (" +
                          Full("N.DBF") + ")  [GetDbfRecord]");
  }
  EXPECT_TRUE(dbf::GetDbfRecord(*dbf::CurrentWorkArea(), 2));
  EXPECT_FALSE(dbf::GetDbfRecord(*dbf::CurrentWorkArea(), 9));
  EXPECT_EQ(Code(), 212);
}

TEST_F(NavigationTest, DeletedRecordsHidden) {
  Open(5, {1, 3, 5});
  EXPECT_EQ(dbf::RecNo(), 1);  // shown while deleted records are not hidden
  EXPECT_EQ(buffer[0], 1);
  dbf::state.DeletedHidden = true;
  dbf::GoTop();
  EXPECT_EQ(dbf::RecNo(), 2);
  dbf::SKIP(1);
  EXPECT_EQ(dbf::RecNo(), 4);
  dbf::SKIP(-1);
  EXPECT_EQ(dbf::RecNo(), 2);
  EXPECT_FALSE(Bof());
  dbf::SKIP(-1);
  EXPECT_EQ(dbf::RecNo(), 2);
  EXPECT_TRUE(Bof());
  dbf::GO(4);
  dbf::SKIP(1);  // only a deleted record follows
  EXPECT_TRUE(dbf::dEOF());
  EXPECT_EQ(dbf::RecNo(), 6);
}

TEST_F(NavigationTest, AllRecordsHiddenGoTopEndsAtEnd) {
  Open(3, {1, 2, 3});
  dbf::state.DeletedHidden = true;
  dbf::GoTop();
  EXPECT_EQ(Code(), 0);
  EXPECT_TRUE(dbf::dEOF());
  EXPECT_EQ(dbf::RecNo(), 4);
  EXPECT_EQ(Name(), "    ");
}

NavigationTest* filterOwner = nullptr;
bool EvenNumbers() {
  return filterOwner->Number() % 2 == 0;
}

TEST_F(NavigationTest, FilterPassesOverRejectedRecords) {
  Open(6);
  filterOwner = this;
  dbf::SetFilter(&EvenNumbers);
  dbf::GoTop();
  EXPECT_EQ(dbf::RecNo(), 2);
  dbf::SKIP(2);
  EXPECT_EQ(dbf::RecNo(), 6);
  dbf::SKIP(-1);
  EXPECT_EQ(dbf::RecNo(), 4);
  EXPECT_TRUE(dbf::RecordVisible());
  dbf::GO(3);
  EXPECT_FALSE(dbf::RecordVisible());
  dbf::SetFilter(nullptr);
  EXPECT_TRUE(dbf::RecordVisible());
}

int scaleSteps = 0;
void CountScaleStep() {
  ++scaleSteps;
}

TEST_F(NavigationTest, ScaleStepForEveryRecordRead) {
  Open(5);
  scaleSteps = 0;
  runtime::state.registry.ScaleStep = &CountScaleStep;
  dbf::SKIP(3);
  EXPECT_EQ(scaleSteps, 3);
  dbf::GoTop();
  EXPECT_EQ(scaleSteps, 4);
  dbf::SKIP(9);  // four records, the last one read twice on the way out
  EXPECT_EQ(scaleSteps, 9);
  runtime::state.registry.ScaleStep = nullptr;
  dbf::GoTop();
  EXPECT_EQ(scaleSteps, 9);
}

// --- Key order: a stand-in for the index layer walking a fixed order.
struct FakeIndex {
  bool active = true;
  std::vector<int32_t> order;
  std::size_t pos = 0;  // order.size(): past the last key
  bool bof = false, eof = false;
  int saveKeys = 0, syncs = 0, closes = 0, setBofs = 0;
  uint16_t failNext = 0;
} fake;

void RegisterFake(std::vector<int32_t> order) {
  fake = FakeIndex{};
  fake.order = std::move(order);
  runtime::IndexHooks& h = runtime::state.registry.index;
  h.IndexActive = [] { return fake.active; };
  h.IndexFirst = [] {
    fake.pos = 0;
    fake.bof = true;
    fake.eof = false;
    return fake.order[0];
  };
  h.IndexNext = [] {
    if (fake.failNext) {
      runtime::state.errors.ErrorCode = fake.failNext;
      return int32_t(0);
    }
    fake.bof = false;
    fake.eof = fake.pos + 1 >= fake.order.size();
    if (!fake.eof) ++fake.pos;
    return fake.order[fake.pos];
  };
  h.IndexPrev = [] {
    fake.eof = false;
    if (fake.pos >= fake.order.size()) {
      fake.pos = fake.order.size() - 1;
      return fake.order[fake.pos];
    }
    fake.bof = fake.pos == 0;
    if (!fake.bof) --fake.pos;
    return fake.order[fake.pos];
  };
  h.IndexEof = [] { return fake.eof; };
  h.SetIndexBof = [] {
    ++fake.setBofs;
    fake.bof = true;
  };
  h.SetIndexEof = [] { fake.eof = true; };
  h.IndexSync = [] {
    ++fake.syncs;
    if (dbf::RecNo() > dbf::RecCount()) {
      fake.pos = fake.order.size();
      fake.eof = true;
    }
  };
  h.SaveKeys = [] { ++fake.saveKeys; };
  h.CloseIndexes = [] {
    ++fake.closes;
    fake.active = false;
  };
  runtime::state.registry.IndexLayerPresent = true;
}

TEST_F(NavigationTest, KeyOrderThroughTheIndexLayer) {
  Open(4);
  RegisterFake({3, 1, 4, 2});
  dbf::GoTop();
  EXPECT_EQ(dbf::RecNo(), 3);
  EXPECT_EQ(fake.saveKeys, 1);
  dbf::SKIP(1);
  EXPECT_EQ(dbf::RecNo(), 1);
  dbf::SKIP(2);
  EXPECT_EQ(dbf::RecNo(), 2);
  EXPECT_EQ(Name(), "R2  ");
  EXPECT_FALSE(dbf::dEOF());
  EXPECT_EQ(fake.saveKeys, 3);
  dbf::SKIP(1);
  EXPECT_EQ(Code(), 0);
  EXPECT_TRUE(dbf::dEOF());
  EXPECT_EQ(dbf::RecNo(), 5);
  EXPECT_EQ(fake.syncs, 1);
  EXPECT_EQ(Name(), "    ");
  dbf::SKIP(-1);
  EXPECT_EQ(dbf::RecNo(), 2);
  dbf::SKIP(-3);
  EXPECT_EQ(dbf::RecNo(), 3);
  EXPECT_FALSE(Bof());
  dbf::SKIP(-1);
  EXPECT_EQ(dbf::RecNo(), 3);
  EXPECT_TRUE(Bof());
  EXPECT_EQ(fake.setBofs, 1);
}

TEST_F(NavigationTest, KeyOrderPassesOverHiddenRecords) {
  Open(4, {3});
  RegisterFake({3, 1, 4, 2});
  dbf::state.DeletedHidden = true;
  dbf::GoTop();
  EXPECT_EQ(dbf::RecNo(), 1);
  dbf::GO(4);
  fake.pos = 2;
  dbf::SKIP(-1);
  EXPECT_EQ(dbf::RecNo(), 1);
}

TEST_F(NavigationTest, DeofFollowsTheIndex) {
  Open(2);
  RegisterFake({2, 1});
  fake.eof = true;
  EXPECT_TRUE(dbf::dEOF());
  EXPECT_FALSE(dbf::CurrentWorkArea()->AtEof);
  runtime::state.registry.IndexLayerPresent = false;  // the layer alone again
  EXPECT_FALSE(dbf::dEOF());
  dbf::GoTop();
  EXPECT_EQ(dbf::RecNo(), 1);
  EXPECT_EQ(fake.saveKeys, 0);
}

TEST_F(NavigationTest, IndexFailureStopsTheMove) {
  Open(3);
  RegisterFake({3, 2, 1});
  dbf::GoTop();
  fake.failNext = 222;
  dbf::SKIP(1);
  EXPECT_EQ(Code(), 222);
  EXPECT_EQ(dbf::RecNo(), 3);
  EXPECT_EQ(fake.saveKeys, 1);
}

TEST_F(NavigationTest, ClosingAnAreaClosesItsIndexes) {
  Open(2);
  RegisterFake({1, 2});
  dbf::USE("", nullptr, 0);
  EXPECT_EQ(fake.closes, 1);
  Open(2);
  fake.active = false;
  dbf::CloseDatabases();
  EXPECT_EQ(fake.closes, 1);  // no master index, nothing to close
}

}  // namespace
}  // namespace dbf_test
