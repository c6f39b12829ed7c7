// The index files that the build writes for the application's CAS keys,
// compared byte for byte with a plain reference kept here: every key read
// from the data file's bytes, the paged build's quicksort over a vector, and
// the tree written recursively, node by node, as the index format describes
// it. On names in CAS order and shuffled, with many equal keys and more than
// 65,536 records (so that equal keys also have equal sort keys), with the
// keys taken from the mapped records or loaded record by record, sorted in
// memory on one thread or several, or in pages through the temporary file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/appstate.h"
#include "app/records.h"
#include "app/startup.h"
#include "dbf/dbf.h"
#include "dbf/dbf_fixture.h"
#include "index/index.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/system.h"
#include "platform/video.h"
#include "runtime/errors.h"
#include "runtime/hooks.h"
#include "runtime/runtime.h"
#include "support/layers.h"
#include "support/reference_quicksort.h"

namespace {

using std::string;

constexpr int kNames = 70000;
constexpr int kSubstances = 9000;

// --- The reference build.

void PutLong(string& bytes, std::size_t at, int32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[at + std::size_t(i)] = char((uint32_t(value) >> (8 * i)) & 0xFF);
}

struct Sorted {
  int32_t record;
  string key;   // as stored
  string sort;  // key and the low 16 bits of the record number, high byte first
};

bool SortsBefore(const Sorted& a, const Sorted& b) {
  return std::memcmp(a.sort.data(), b.sort.data(), a.sort.size()) < 0;
}

struct Tree {
  const std::vector<Sorted>& e;
  int K;
  string& file;
  int32_t next = 1;
  std::vector<int32_t> visits;  // node numbers in the order they are written

  // Positions lo..hi (1-based) as the subtree whose root is node n.
  void Write(int64_t lo, int64_t hi, int32_t n, int32_t parent) {
    if (lo > hi) return;
    int64_t m = (lo + hi) / 2;
    while (m > lo && e[std::size_t(m - 2)].key == e[std::size_t(m - 1)].key) --m;
    int32_t left = m - 1 < lo ? 0 : ++next;
    int32_t right = m + 1 > hi ? 0 : ++next;
    const std::size_t at = std::size_t(n) * std::size_t(K + 21);
    PutLong(file, at, e[std::size_t(m - 1)].record);
    PutLong(file, at + 4, n);
    PutLong(file, at + 8, right);
    PutLong(file, at + 12, left);
    PutLong(file, at + 16, parent);
    file[at + 20] = char(K);
    file.replace(at + 21, std::size_t(K), e[std::size_t(m - 1)].key);
    visits.push_back(n);
    Write(lo, m - 1, left, n);
    Write(m + 1, hi, right, n);
  }
};

int32_t Link(const string& file, int K, int32_t node, int offset) {
  int32_t v = 0;
  std::memcpy(&v, file.data() + std::size_t(node) * std::size_t(K + 21) + std::size_t(offset), 4);
  return v;
}

// The index file of keys (record r has keys[r - 1], already transformed),
// the partition steps of its sort and the nodes in the order written.
string ReferenceIndex(const std::vector<string>& keys, int64_t& steps,
                      std::vector<int32_t>* visits = nullptr) {
  const int K = int(keys[0].size());
  const int32_t N = int32_t(keys.size());
  std::vector<Sorted> e;
  for (int32_t r = 1; r <= N; ++r) {
    string sort = keys[std::size_t(r - 1)];
    sort += char((r >> 8) & 0xFF);
    sort += char(r & 0xFF);
    e.push_back(Sorted{r, keys[std::size_t(r - 1)], sort});
  }
  steps = test_support::ReferenceQuicksort(e, SortsBefore);
  string file(std::size_t(N + 1) * std::size_t(K + 21), '\0');
  Tree tree{e, K, file, 1, {}};
  tree.Write(1, N, 1, 0);
  if (visits) *visits = tree.visits;
  int32_t first = 1, last = 1;
  while (Link(file, K, first, 12) != 0) first = Link(file, K, first, 12);
  while (Link(file, K, last, 8) != 0) last = Link(file, K, last, 8);
  file[0] = '\x31';
  file[1] = '\x54';
  PutLong(file, 2, Link(file, K, first, 0));
  PutLong(file, 6, Link(file, K, last, 0));
  file[10] = char(K);
  PutLong(file, 13, N);
  return file;
}

// --- The databases.

string CasNumber(int substance) {
  string first = std::to_string(50 + substance * 37);
  string cas = string(6 - first.size(), ' ') + first + "-" + std::to_string(10 + substance % 90) +
               "-" + std::to_string(substance % 10);
  return cas;
}

// Names of kSubstances substances, unevenly many per substance (some have
// hundreds), in CAS order or shuffled.
std::vector<dbf_fixture::Row> Names(bool shuffled) {
  std::vector<dbf_fixture::Row> rows;
  uint32_t x = 7;
  for (int i = 0; i < kNames; ++i) {
    x = x * 1103515245u + 12345u;
    int substance = int((x >> 8) % 64 == 0 ? (x >> 16) % 20 : (x >> 8) % kSubstances);
    rows.push_back({{CasNumber(substance), "Name " + std::to_string(i)}});
  }
  if (shuffled) {
    for (std::size_t i = rows.size() - 1; i > 0; --i) {
      x = x * 1103515245u + 12345u;
      std::swap(rows[i], rows[(x >> 4) % (i + 1)]);
    }
  } else {
    std::stable_sort(rows.begin(), rows.end(),
                     [](const dbf_fixture::Row& a, const dbf_fixture::Row& b) {
                       return a.values[0] < b.values[0];
                     });
  }
  return rows;
}

// The CAS field of every record as the file holds it.
std::vector<string> StoredKeys(const string& dbf) {
  const std::size_t header = 32 + 2 * 32 + 1, length = 1 + 11 + 60;
  std::vector<string> keys;
  for (int r = 0; r < kNames; ++r)
    keys.push_back(dbf.substr(header + std::size_t(r) * length + 1, 11));
  return keys;
}

// --- The builds.

int goCalls = 0, spinnerSteps = 0, scaleSteps = 0;
void (*realGO)(int32_t) = nullptr;
void (*realSpinnerStep)() = nullptr;
void CountingGO(int32_t n) {
  ++goCalls;
  realGO(n);
}
void CountingSpinnerStep() {
  ++spinnerSteps;
  realSpinnerStep();
}
void CountingScaleStep() {
  ++scaleSteps;
}

enum class Sort { OneThread, Threads, ShortMemory, Paged };

struct Case {
  const char* name;
  bool shuffled;
  Sort sort;
  bool keyPlaces;  // the keys come from the mapped records
  const char* options;
};

class IndexBuildIdentity : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dbf_fixture::EnterDir(dir, savedCwd).empty());
    test_support::StartLayers(test_support::Layer::App);
    app::StartSubstanceData();
  }
  void TearDown() override {
    dbf::CloseDatabases();
    idx::state.LimitSortMemory = false;
    idx::state.SortThreads = 0;
    platform::SetMemoryLimit(platform::kDefaultMemoryLimit);
    platform::ClearExitHandlers();
    ASSERT_EQ(::chdir(savedCwd), 0);
  }

  dbf_fixture::ScratchDir dir;
  char savedCwd[4096] = {};
};

TEST_P(IndexBuildIdentity, WritesTheFileOfTheReferenceBuild) {
  const Case& c = GetParam();
  const string dbf =
      dbf_fixture::DbfImage(dbf_fixture::FieldsOf(app::kChtrLayout), Names(c.shuffled));
  dbf_fixture::WriteBytes(dir.File("CHTR.DBF"), dbf);
  const bool descending = string(c.options) == " DESCENDING";
  std::vector<string> keys = StoredKeys(dbf);
  if (descending) {
    for (string& k : keys) k = idx::ComplementKey(k);
  }
  int64_t partitionSteps = 0;
  const string expected = ReferenceIndex(keys, partitionSteps);

  if (c.keyPlaces) app::RegisterKeyPlaces();
  dbf::Select(2);
  dbf::USE("CHTR.DBF", app::state.data.chtr.bytes, app::ChtrRecord::kSize);
  ASSERT_EQ(runtime::state.errors.ErrorCode, 0) << runtime::state.errors.ErrorText;
  idx::state.SortThreads = c.sort == Sort::OneThread ? 1 : 4;
  idx::state.LimitSortMemory = c.sort == Sort::Paged;
  if (c.sort == Sort::ShortMemory) {
    // Room for the budget's pages, not for all entries in one block.
    platform::SetMemoryLimit(platform::kDefaultMemoryLimit - platform::MaxAvail() + 800000);
  }
  realGO = runtime::state.registry.data.GO;
  runtime::state.registry.data.GO = CountingGO;
  realSpinnerStep = runtime::state.registry.data.SpinnerStep;
  runtime::state.registry.data.SpinnerStep = CountingSpinnerStep;
  runtime::state.registry.ScaleStep = CountingScaleStep;
  goCalls = spinnerSteps = scaleSteps = 0;
  idx::MakeIndex(app::ChtrKey, string("TEST") + c.options);
  runtime::state.registry.data.GO = realGO;
  runtime::state.registry.data.SpinnerStep = realSpinnerStep;
  runtime::state.registry.ScaleStep = nullptr;
  platform::SetMemoryLimit(platform::kDefaultMemoryLimit);
  ASSERT_EQ(runtime::state.errors.ErrorCode, 0) << runtime::state.errors.ErrorText;
  EXPECT_FALSE(platform::FileExists(idx::kTempSortFileName));
  if (c.keyPlaces) {
    EXPECT_LE(goCalls, 1) << "the keys were not taken from the stored records";
  } else {
    EXPECT_GE(goCalls, kNames);
  }
  EXPECT_EQ(dbf::RecNo(), 1);
  // The scale steps for every record read (and the one read back at the
  // end) and every node; the busy indicator also for every partition step
  // (records loaded into the buffer step it inside the data-file layer).
  EXPECT_EQ(scaleSteps, 2 * kNames + 1);
  EXPECT_EQ(spinnerSteps, (c.keyPlaces ? kNames : 0) + partitionSteps + kNames);

  const string built = dbf_fixture::ReadBytes(dir.File("TEST.IND"));
  ASSERT_EQ(built.size(), expected.size());
  if (built != expected) {
    std::size_t at = 0;
    while (built[at] == expected[at]) ++at;
    ADD_FAILURE() << "first difference in node " << at / 32 << ", byte " << at % 32;
  }
}

// The screen, cell by cell, and the cursor.
string Screen() {
  string cells(reinterpret_cast<const char*>(platform::VideoMemory()),
               std::size_t(platform::kColumns * platform::ScreenRows() * 2));
  return cells + "@" + std::to_string(platform::ConWhereX()) + "," +
         std::to_string(platform::ConWhereY());
}

// What the scale step sees of the screen at each of its calls: the whole
// screen, folded into one number per call.
std::vector<std::size_t> seenAtSteps;
void SeeTheScreen() {
  seenAtSteps.push_back(std::hash<string>{}(Screen()));
}

void PreviousLine() {
  platform::ConGotoXY(1, std::max(1, platform::ConWhereY() - 1));
}

TEST_F(IndexBuildIdentity, ShowsTheProgressLinesOfEveryRecordAndNode) {
  const string dbf =
      dbf_fixture::DbfImage({{"CASNR", 'C', 11, 0}, {"NAME", 'C', 60, 0}}, Names(true));
  dbf_fixture::WriteBytes(dir.File("CHTR.DBF"), dbf);
  int64_t steps = 0;
  std::vector<int32_t> visits;
  ReferenceIndex(StoredKeys(dbf), steps, &visits);
  // Every count written in full, one after the other, as the build does;
  // the scale steps for every record read before its count is written, for
  // every node after, and for the record read again at the end.
  seenAtSteps.clear();
  platform::ConClrScr();
  platform::ConGotoXY(1, 12);
  platform::ConWrite("\r" + cp437("Schlüsselerstellung..."));
  platform::ConWriteLn();
  for (int r = 1; r <= kNames; ++r) {
    SeeTheScreen();
    platform::ConWrite("\r" + std::to_string(r));
  }
  platform::ConWrite("\r      ");
  PreviousLine();
  platform::ConWrite(cp437("Sortiere Schlüssel...   "));
  platform::ConWriteLn();
  PreviousLine();
  platform::ConWrite("Erstelle Indexdatei...");
  platform::ConWriteLn();
  for (int32_t n : visits) {
    string count = std::to_string(n);
    platform::ConWrite("\r" + string(5 - std::min<std::size_t>(5, count.size()), ' ') + count);
    SeeTheScreen();
  }
  platform::ConWriteLn();
  SeeTheScreen();
  const std::vector<std::size_t> expected = seenAtSteps;

  app::RegisterKeyPlaces();
  dbf::Select(2);
  dbf::USE("CHTR.DBF", app::state.data.chtr.bytes, app::ChtrRecord::kSize);
  idx::ShowIndexProgress();
  runtime::state.registry.ScaleStep = SeeTheScreen;
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    idx::state.SortThreads = threads;
    seenAtSteps.clear();
    platform::ConClrScr();
    platform::ConGotoXY(1, 12);
    idx::MakeIndex(app::ChtrKey, "TEST" + std::to_string(threads));
    ASSERT_EQ(runtime::state.errors.ErrorCode, 0) << runtime::state.errors.ErrorText;
    ASSERT_EQ(seenAtSteps.size(), expected.size());
    std::size_t differ = 0;
    while (differ < expected.size() && seenAtSteps[differ] == expected[differ]) ++differ;
    EXPECT_EQ(differ, expected.size()) << "the screens differ from step " << differ << " on";
  }
  runtime::state.registry.ScaleStep = nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    Builds, IndexBuildIdentity,
    ::testing::Values(Case{"InOrderOneThread", false, Sort::OneThread, true, ""},
                      Case{"InOrderThreads", false, Sort::Threads, true, ""},
                      Case{"InOrderPaged", false, Sort::Paged, true, ""},
                      Case{"InOrderDescending", false, Sort::Threads, true, " DESCENDING"},
                      Case{"ShuffledOneThread", true, Sort::OneThread, true, ""},
                      Case{"ShuffledThreads", true, Sort::Threads, true, ""},
                      Case{"ShuffledShortMemory", true, Sort::ShortMemory, true, ""},
                      Case{"ShuffledPaged", true, Sort::Paged, true, ""},
                      Case{"ShuffledDescendingPaged", true, Sort::Paged, true, " DESCENDING"},
                      Case{"ShuffledRecordByRecord", true, Sort::Threads, false, ""},
                      Case{"InOrderRecordByRecordPaged", false, Sort::Paged, false, ""}),
    [](const ::testing::TestParamInfo<Case>& info) { return string(info.param.name); });

}  // namespace
