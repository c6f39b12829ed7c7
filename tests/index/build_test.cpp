// Building an index: the paged sort with and without the temporary file, the
// progress lines, and failed builds.
#include "index_fixture.h"
#include "platform/console.h"
#include "platform/video.h"
#include "runtime/runtime.h"

namespace index_test {
namespace {

using std::string;

std::vector<string> RandomKeys(int n, int width, int distinct, uint32_t seed) {
  std::vector<string> keys;
  uint32_t x = seed;
  for (int i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    string k = std::to_string((x >> 8) % uint32_t(distinct));
    k.resize(std::size_t(width), ' ');
    keys.push_back(k);
  }
  return keys;
}

// What the progress-scale step sees while the tree is written.
struct Watch {
  int64_t steps = 0;
  bool tempSeen = false;
  bool runningSeen = false;
  std::vector<string> rows;  // screen rows 1 and 2 at the first step
};
Watch* watch = nullptr;

string ScreenRow(int row) {
  string out;
  const uint8_t* cells = platform::VideoMemory() + (row - 1) * platform::kColumns * 2;
  for (int c = 0; c < platform::kColumns; ++c) out += char(cells[2 * c]);
  return out.substr(0, out.find_last_not_of(' ') + 1);
}

void WatchStep() {
  ++watch->steps;
  if (platform::FileExists(idx::kTempSortFileName)) watch->tempSeen = true;
  if (runtime::state.registry.IndexBuildRunning) watch->runningSeen = true;
  if (watch->rows.empty()) watch->rows = {ScreenRow(1), ScreenRow(2)};
}

class BuildTest : public IndexTest {
 protected:
  void SetUp() override {
    IndexTest::SetUp();
    watch = &seen;
    runtime::state.registry.ScaleStep = WatchStep;
  }
  // Leaves exactly `bytes` free.
  static void LeaveFree(std::size_t bytes) {
    platform::SetMemoryLimit(platform::kDefaultMemoryLimit);
    std::size_t used = platform::kDefaultMemoryLimit - platform::MaxAvail();
    platform::SetMemoryLimit(used + bytes);
  }
  FakeData data;
  Watch seen;
};

TEST_F(BuildTest, SpilledSortWritesTheSameFileAndRemovesItsTemporaryFile) {
  data.keys = RandomKeys(5000, 6, 1500, 99);
  UseFake(data);
  idx::MakeIndex(FakeKey, "big");
  ASSERT_EQ(runtime::state.errors.ErrorCode, 0) << runtime::state.errors.ErrorText;
  EXPECT_FALSE(seen.tempSeen);  // 5,000 entries fit into the page slots
  EXPECT_TRUE(seen.runningSeen);
  EXPECT_EQ(seen.steps, 5000);
  EXPECT_GE(data.spins, 5000);  // the busy indicator turns for every node
  EXPECT_FALSE(runtime::state.registry.IndexBuildRunning);
  const string inMemory = Bytes("BIG.IND");
  ASSERT_EQ(inMemory.size(), 5001u * 27u);

  for (std::size_t spare : {12000u, 40000u}) {
    SCOPED_TRACE(spare);
    seen = Watch{};
    // The control record, then a few thousand bytes of pages: a dozen or
    // more pages that do not fit into three to four slots.
    LeaveFree(spare + idx::kControlBytes);
    idx::MakeIndex(FakeKey, "spill");
    platform::SetMemoryLimit(platform::kDefaultMemoryLimit);
    ASSERT_EQ(runtime::state.errors.ErrorCode, 0) << runtime::state.errors.ErrorText;
    EXPECT_TRUE(seen.tempSeen);
    EXPECT_FALSE(platform::FileExists(idx::kTempSortFileName));
    EXPECT_EQ(Bytes("SPILL.IND"), inMemory);
    EXPECT_EQ(data.recNo, 1);
  }
}

// The sort file's size while the tree is written.
uint64_t tempSize = 0;
void MeasureTheSortFile() {
  platform::File f;
  if (platform::OpenFile(idx::kTempSortFileName, f) != 0) return;
  platform::FileSize(f, &tempSize);
  platform::CloseFile(f);
}

// 300,000 bytes free and keys of 11 bytes: entries of 18 bytes, five slots of
// 59,392 bytes with 3,299 entries each. 16,495 entries fill them exactly; one
// more sends whole pages to the sort file.
TEST_F(BuildTest, ThreeHundredThousandBytesGiveFiveSlotsOf3299Entries) {
  runtime::state.registry.ScaleStep = MeasureTheSortFile;
  for (int n : {16495, 16496}) {
    SCOPED_TRACE(n);
    tempSize = 0;
    data = FakeData{};
    data.keys = RandomKeys(n, 11, 100000, uint32_t(n));
    UseFake(data);
    LeaveFree(300000 + idx::kControlBytes);
    idx::MakeIndex(FakeKey, "t");
    platform::SetMemoryLimit(platform::kDefaultMemoryLimit);
    ASSERT_EQ(runtime::state.errors.ErrorCode, 0) << runtime::state.errors.ErrorText;
    if (n == 16495) {
      EXPECT_EQ(tempSize, 0u);
    } else {
      EXPECT_EQ(tempSize % 59392, 0u) << tempSize;
      EXPECT_GE(tempSize, 5u * 59392u);
    }
    EXPECT_FALSE(platform::FileExists(idx::kTempSortFileName));
  }
}

TEST_F(BuildTest, MoreThan65535RecordsSortEqualKeysByTheLow16BitsOfTheRecordNumber) {
  data.keys = RandomKeys(70000, 1, 3, 5);
  UseFake(data);
  idx::Index_On(FakeKey, "huge");
  ASSERT_EQ(runtime::state.errors.ErrorCode, 0) << runtime::state.errors.ErrorText;
  string lastKey;
  int32_t lastLow = -1;
  int64_t count = 0;
  int32_t r = idx::IndexFirst();
  while (true) {
    ++count;
    const string& key = data.keys[std::size_t(r - 1)];
    ASSERT_GE(key, lastKey);
    if (key != lastKey) lastLow = -1;
    ASSERT_GE(r & 0xFFFF, lastLow) << r;
    lastKey = key;
    lastLow = r & 0xFFFF;
    r = idx::IndexNext();
    if (idx::IndexEof()) break;
  }
  EXPECT_EQ(count, 70000);
}

// The key function of the progress test also looks at the screen.
std::vector<string> rowsWhileReading;
string ObservingKey() {
  rowsWhileReading.push_back(ScreenRow(1) + "|" + ScreenRow(2));
  return FakeKey();
}

TEST_F(BuildTest, ProgressLines) {
  platform::ConClrScr();
  data.keys = {"c", "a", "b"};
  UseFake(data);
  idx::ShowIndexProgress();
  rowsWhileReading.clear();
  idx::MakeIndex(ObservingKey, "t");
  ASSERT_EQ(runtime::state.errors.ErrorCode, 0);
  // One call to learn K, then one per record.
  const string reading = cp437("Schlüsselerstellung...");
  EXPECT_EQ(rowsWhileReading,
            (std::vector<string>{"|", reading + "|", reading + "|1", reading + "|2"}));
  EXPECT_EQ(seen.rows, (std::vector<string>{"Erstelle Indexdatei...", "    1"}));
  EXPECT_EQ(ScreenRow(1), "Erstelle Indexdatei...");
  EXPECT_EQ(ScreenRow(2), "    3");
  EXPECT_EQ(platform::ConWhereY(), 3);
}

// The first spinner step of the sort sees the line of the sort step.
std::vector<string> rowsWhileSorting;
void ObservingSpin() {
  if (rowsWhileSorting.empty()) rowsWhileSorting = {ScreenRow(1), ScreenRow(2)};
}

TEST_F(BuildTest, TheSortLineReplacesTheFirstAndTheCountIsCleared) {
  platform::ConClrScr();
  data.keys = {"c", "a", "b", "d"};
  UseFake(data);
  runtime::state.registry.data.SpinnerStep = ObservingSpin;
  idx::ShowIndexProgress();
  rowsWhileSorting.clear();
  idx::MakeIndex(FakeKey, "t");
  ASSERT_EQ(runtime::state.errors.ErrorCode, 0);
  EXPECT_EQ(rowsWhileSorting, (std::vector<string>{cp437("Sortiere Schlüssel..."), ""}));
}

class BuildErrors : public BuildTest {
 protected:
  void Expect(uint16_t code, uint16_t expected, string text) {
    EXPECT_EQ(code, expected);
    auto at = text.find('@');
    if (at != string::npos) text.replace(at, 1, Path("T.IND"));
    EXPECT_EQ(runtime::state.errors.ErrorText, text);
    // A failed build leaves neither the index file nor the temporary file.
    EXPECT_FALSE(platform::FileExists(Path("T.IND")));
    EXPECT_FALSE(platform::FileExists(idx::kTempSortFileName));
    EXPECT_FALSE(runtime::state.registry.IndexBuildRunning);
  }
};

std::string WideKey() {
  return string(101, 'x');
}

TEST_F(BuildErrors, ArgumentsAndTheDataFile) {
  data.keys = {"a", "b"};
  UseFake(data);
  Expect(Quietly([] { idx::MakeIndex(FakeKey, "  "); }), 220,
         "Kein Indexdatei_Name. [Index_On/MakeIndex]");
  Expect(Quietly([] { idx::MakeIndex(WideKey, "t"); }), 216,
         cp437("Benützer-definierte Schlüsselfunktion gibt unkorrekte Schlüssellänge.\r\n"
               "Höchste Schlüssellänge= 100\r\nSchlüssel= [") +
             WideKey() + "] @ [Index_On]");
  Expect(Quietly([] { idx::MakeIndex(nullptr, "t"); }), 220,
         cp437("Versuch die Indexdatei mit NIL-Zeiger zu erstellen. [Index_On/MakeIndex]"));
  idx::MakeIndex(FakeKey, "u");
  idx::SET_INDEX_TO(FakeKey, "u", 3);
  EXPECT_EQ(Quietly([] { idx::MakeIndex(FakeKey, "U.ind"); }), 214);
  EXPECT_EQ(runtime::state.errors.ErrorText, Path("U.IND") + "  [MakeIndex/INDEX_ON]");
  EXPECT_NE(idx::Control(3), nullptr);  // the open file is left alone
  // The missing key function is noticed where it would first be called,
  // after the data file and the open indexes are checked.
  EXPECT_EQ(Quietly([] { idx::MakeIndex(nullptr, "u"); }), 214);
  data.open = false;
  for (idx::KeyFunction key : {FakeKey, idx::KeyFunction(nullptr)}) {
    Expect(Quietly([key] { idx::MakeIndex(key, "t"); }), 215,
           cp437("Datei nicht geöffnet beim Indexversuch von @. [Index_On/MakeIndex]"));
  }
}

TEST_F(BuildErrors, ARecordWithAKeyOfAnotherLengthStopsTheBuild) {
  data.keys = {"abc", "abd", "ab", "abe"};
  UseFake(data);
  Expect(Quietly([] { idx::Index_On(FakeKey, "t"); }), 216,
         cp437("Benützer-definierte Schlüsselfunktion gibt unkorrekte Schlüssellänge.\r\n"
               "Erwartete Schlüssellänge=   3\r\nSchlüssel= [ab] Datensatz 3 @ [Index_On]"));
  EXPECT_FALSE(idx::IndexActive());
}

TEST_F(BuildErrors, FullDiskWhileWritingTheTreeOrTheSortPages) {
  data.keys = RandomKeys(3000, 6, 3000, 3);
  UseFake(data);
  platform::InjectWriteFault(1000);
  Expect(Quietly([] { idx::MakeIndex(FakeKey, "t"); }), 101,
         "Fehler beim Schreiben der Indexdatei: @. [Index_On]");
  platform::InjectWriteFault(-1);

  LeaveFree(12000 + idx::kControlBytes);
  platform::InjectWriteFault(10000);
  Expect(Quietly([] { idx::MakeIndex(FakeKey, "t"); }), 101,
         "Schreibfehler - Speichermedium voll. [Index_On]");
}

TEST_F(BuildErrors, TooLittleMemoryForTheSortPages) {
  data.keys = {"a", "b"};
  UseFake(data);
  LeaveFree(2000 + idx::kControlBytes);
  Expect(Quietly([] { idx::MakeIndex(FakeKey, "t"); }), 217,
         cp437("Zu wenig Speicher zum Sortieren des Schlüssels: [Index_On]"));
  LeaveFree(100);
  Expect(Quietly([] { idx::MakeIndex(FakeKey, "t"); }), 217,
         "Zu wenig Speicher zum Erzeugen der Indexdatei @. [Index_On/MakeIndex]");
}

TEST_F(BuildErrors, WithHaltOnErrorTheExitHandlerRemovesThePartialFiles) {
  data.keys = RandomKeys(3000, 6, 3000, 3);
  UseFake(data);
  LeaveFree(12000 + idx::kControlBytes);
  platform::InjectWriteFault(10000);
  try {
    idx::MakeIndex(FakeKey, "t");
    FAIL() << "no halt";
  } catch (const platform::ProgramHalted& h) {
    EXPECT_EQ(h.code, 101);
  }
  EXPECT_FALSE(platform::FileExists(Path("T.IND")));
  EXPECT_FALSE(platform::FileExists(idx::kTempSortFileName));
}

// The fake's records stored one after the other, each its key, for a build
// that takes the keys straight from them on its helpers.
string storedRecords;
const uint8_t* FakeStoredRecords(std::size_t* recordLength) {
  *recordLength = std::size_t(fake->keyWidth);
  return reinterpret_cast<const uint8_t*>(storedRecords.data());
}
bool WholeRecord(idx::KeyPlace& place) {
  place.offset = 0;
  place.length = std::size_t(fake->keyWidth);
  return true;
}
int64_t haltAtSpin = 0;
void SpinUntilTheHalt() {
  if (++fake->spins == haltAtSpin) platform::Halt(1);
}

// A halt (a signal's, say) at a busy-indicator step, while the build's
// helpers take the keys and sort them, sort them for the thread that shows
// the steps, or write the tree: the exit chain ends the build, its helpers
// are joined before its memory goes, and nothing of it is left.
TEST_F(BuildErrors, AHaltWhileTheHelpersWorkEndsTheBuildWhole) {
  struct Case {
    const char* what;
    bool stored;
    double at;  // the place of the halt's step among all of the build's steps
  };
  const Case cases[] = {{"keys taken and sorted beside the reads", true, 0.25},
                        {"sorted beside the steps shown", false, 0.0},
                        {"tree written beside the visits shown", false, 0.75}};
  data.keys = RandomKeys(70000, 6, 70000, 11);
  for (const string& k : data.keys) storedRecords += k;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::StartLayers(test_support::Layer::Index);
    UseFake(data);
    runtime::state.registry.data.StoredRecords = c.stored ? FakeStoredRecords : nullptr;
    idx::SetKeyPlace(FakeKey, WholeRecord);
    idx::state.SortThreads = 4;
    // The steps of a whole build, counted first.
    haltAtSpin = 0;
    runtime::state.registry.data.SpinnerStep = SpinUntilTheHalt;
    data.spins = 0;
    idx::MakeIndex(FakeKey, "whole");
    ASSERT_EQ(runtime::state.errors.ErrorCode, 0) << runtime::state.errors.ErrorText;
    haltAtSpin = 1 + int64_t(c.at * double(data.spins));
    data.spins = 0;
    const std::size_t free = platform::MaxAvail();
    try {
      idx::MakeIndex(FakeKey, "t");
      ADD_FAILURE() << "no halt";
    } catch (const platform::ProgramHalted& h) {
      EXPECT_EQ(h.code, 1);
    }
    EXPECT_TRUE(idx::state.build.helpers.empty());
    EXPECT_FALSE(idx::state.build.active);
    EXPECT_EQ(platform::MaxAvail(), free);
    EXPECT_FALSE(platform::FileExists(Path("T.IND")));
    EXPECT_FALSE(platform::FileExists(Path("T.IND.$$$")));
    EXPECT_FALSE(platform::FileExists(idx::kTempSortFileName));
  }
}

}  // namespace
}  // namespace index_test
