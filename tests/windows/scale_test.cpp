// The progress scale on a work area of a small dBASE file: it follows the
// records read, fills exactly at the last one, shows the ruler that suits the
// window and puts the screen back when it closes.
#include <gtest/gtest.h>

#include <cmath>

#include "dbf/dbf_fixture.h"
#include "platform/cp437.h"
#include "runtime/runtime.h"
#include "windows_fixture.h"

namespace windows_test {
namespace {

constexpr uint8_t kFull = 0xDB, kHalf = 0xDD;

class ScaleTest : public WindowsTest {
 protected:
  // Opens a file of count records in the current work area.
  void UseRecords(int count, const std::string& name = "teil.dbf", const std::string& alias = "") {
    std::vector<dbf_fixture::Row> rows;
    for (int i = 1; i <= count; ++i) rows.push_back({{std::to_string(i)}});
    std::string path = dbf_fixture::WriteDbf(dir_.File(name), {{"NR", 'C', 5}}, rows);
    dbf::USE(alias.empty() ? path : path + " ALIAS " + alias, nullptr, 0);
    ASSERT_EQ(runtime::state.errors.ErrorCode, 0);
  }

  // Half-cells of the bar on a row from a column: full blocks count two, a
  // left half block one.
  static int BarHalfCells(int row, int column) {
    int n = 0;
    for (; column <= 80; ++column) {
      uint8_t ch = CharAt(column, row);
      if (ch == kFull) {
        n += 2;
      } else {
        if (ch == kHalf) ++n;
        break;
      }
    }
    return n;
  }

  dbf_fixture::ScratchDir dir_;
};

// The window 10-43: inner width 32, 64 half-cells from column 11 on row 13.
void SetWidth32Window() {
  windows::SetScaleWindow(10, 12, 43, 14, 1, "");
}

TEST_F(ScaleTest, BarFollowsTheRecordsAndIsFullAtTheLast) {
  UseRecords(100);
  SetWidth32Window();
  const Screen before = Snapshot();
  windows::OpenScale();
  ASSERT_TRUE(windows::state.scale.ScaleOpen);
  EXPECT_EQ(windows::state.scale.BarCells, 64);
  EXPECT_EQ(runtime::state.registry.ScaleStep, &windows::AdvanceScale);
  EXPECT_EQ(CharAt(10, 12), 0xDA);
  EXPECT_EQ(CharAt(43, 14), 0xD9);
  EXPECT_EQ(BarHalfCells(13, 11), 0);

  int previous = 0;
  for (int record = 2; record <= 100; ++record) {
    dbf::SKIP(1);
    ASSERT_EQ(dbf::RecNo(), record);
    int shown = BarHalfCells(13, 11);
    // About 0.65 half-cells per record, rounded to the nearest.
    EXPECT_EQ(shown, static_cast<int>(std::floor((record - 1) * 64.0 / 99.0 + 0.5)))
        << "record " << record;
    EXPECT_GE(shown, previous);
    previous = shown;
    if (record < 100) {
      EXPECT_LT(shown, 64) << "record " << record;
    }
  }
  EXPECT_EQ(TextAt(11, 13, 32), std::string(32, static_cast<char>(kFull)));
  EXPECT_EQ(CharAt(43, 13), 0xB3);  // the frame stays
  EXPECT_EQ(AttrAt(11, 13), 0x07);

  dbf::SKIP(1);  // to the end of the file: nothing more is read
  EXPECT_TRUE(dbf::dEOF());
  windows::CloseScale();
  EXPECT_FALSE(windows::state.scale.ScaleOpen);
  EXPECT_EQ(runtime::state.registry.ScaleStep, nullptr);
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(ScaleTest, AdvancingToAPositionShowsWhatReadingThatFarShows) {
  UseRecords(100);
  SetWidth32Window();
  windows::OpenScale();
  struct Step {
    int32_t records;
    int halfCells;  // (min(records, 100) - 1) * 64 / 99, rounded; never back
  } steps[] = {{1, 0}, {2, 1}, {50, 32}, {40, 32}, {99, 63}, {100, 64}, {250, 64}};
  for (const Step& s : steps) {
    windows::AdvanceScaleTo(s.records);
    EXPECT_EQ(BarHalfCells(13, 11), s.halfCells) << s.records;
  }
  windows::CloseScale();
  windows::AdvanceScaleTo(100);  // a closed scale draws nothing
  EXPECT_EQ(BarHalfCells(13, 11), 0);
}

TEST_F(ScaleTest, FragmentSearchWindowCellByCell) {
  // Red on green, frame style 1 with shadow and the opening animation,
  // columns 37-70 and rows 16-18. The title (23 characters) starts at
  // 37 + 1 + (33 - 23) div 2 = 43. The shadow: columns 71-72 on rows 17-19
  // and 70 - 37 - 1 + 2 = 34 cells of row 19 from column 39. Four records:
  // the bar of 64 half-cells on row 17 from column 38 grows to
  // round(64 / 3) = 21, round(128 / 3) = 43 and 64 half-cells.
  UseRecords(4);
  windows::SetScaleColors(4, 2, 4, 2);
  windows::SetScaleWindow(37, 16, 70, 18, 193, cp437(" Datenbank durchsuchen "));
  const Screen before = Snapshot();
  Expected want;
  want.Frame(37, 16, 70, 18, 0x24);
  want.Put(43, 16, cp437(" Datenbank durchsuchen "), 0x24);
  for (int row = 17; row <= 19; ++row) want.Attr(71, row, 2, 0x08);
  want.Attr(39, 19, 34, 0x08);
  windows::OpenScale();
  ExpectScreen(want);
  const std::string full(32, static_cast<char>(kFull));
  for (int halves : {21, 43, 64}) {
    dbf::SKIP(1);
    std::string bar = full.substr(0, halves / 2);
    if (halves % 2 == 1) bar += static_cast<char>(kHalf);
    want.Put(38, 17, bar, 0x24);
    SCOPED_TRACE(halves);
    ExpectScreen(want);
  }
  windows::CloseScale();
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(ScaleTest, RereadingARecordDoesNotAdvance) {
  UseRecords(100, "a.dbf", "A");
  SetWidth32Window();
  windows::OpenScale();
  for (int i = 0; i < 10; ++i) dbf::SKIP(1);
  const int shown = BarHalfCells(13, 11);
  EXPECT_EQ(shown, 6);  // record 11: round(10 * 64 / 99)
  for (int i = 0; i < 5; ++i) {
    dbf::SKIP(0);
    EXPECT_LE(BarHalfCells(13, 11), shown + 1) << "re-read " << i;
  }
  EXPECT_EQ(windows::state.scale.LastRecNo, 11);
  for (int i = 0; i < 10; ++i) dbf::SKIP(1);
  const int afterRereads = BarHalfCells(13, 11);
  windows::CloseScale();

  // The same pass without the re-reads.
  dbf::Select(2);
  UseRecords(100, "b.dbf", "B");
  windows::OpenScale();
  for (int i = 0; i < 20; ++i) dbf::SKIP(1);
  EXPECT_EQ(afterRereads, BarHalfCells(13, 11));
  EXPECT_EQ(afterRereads, 13);  // record 21: round(20 * 64 / 99)
}

TEST_F(ScaleTest, ReadingAnotherWorkAreaDoesNotAdvance) {
  UseRecords(100, "erste.dbf", "ERSTE");
  SetWidth32Window();
  windows::OpenScale();
  dbf::Select(2);
  UseRecords(50, "zweite.dbf", "ZWEITE");
  for (int i = 0; i < 20; ++i) dbf::SKIP(1);
  EXPECT_EQ(BarHalfCells(13, 11), 0);
  dbf::Select(1);
  dbf::SKIP(1);
  EXPECT_EQ(BarHalfCells(13, 11), 1);
}

TEST_F(ScaleTest, NothingOpensWithoutAFileOrWithOneRecordOrNoInnerRow) {
  SetWidth32Window();
  const Screen before = Snapshot();
  windows::OpenScale();  // no file in the current work area
  EXPECT_FALSE(windows::state.scale.ScaleOpen);
  for (int count : {0, 1}) {
    UseRecords(count, "r" + std::to_string(count) + ".dbf");
    windows::OpenScale();
    EXPECT_FALSE(windows::state.scale.ScaleOpen) << count;
    EXPECT_EQ(runtime::state.registry.ScaleStep, nullptr) << count;
  }
  UseRecords(5, "flach.dbf");
  windows::SetScaleWindow(10, 12, 43, 13, 1, "");
  screen::SetRowColMode(1);
  windows::OpenScale();
  EXPECT_FALSE(windows::state.scale.ScaleOpen);
  EXPECT_TRUE(screen::state.RowColMode);
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(ScaleTest, TwoRecordsFillTheBarAtTheSecond) {
  UseRecords(2);
  SetWidth32Window();
  windows::OpenScale();
  ASSERT_TRUE(windows::state.scale.ScaleOpen);
  dbf::SKIP(1);
  EXPECT_EQ(BarHalfCells(13, 11), 64);
}

TEST_F(ScaleTest, IndexBuildAdvancesOnEverySecondStep) {
  UseRecords(100);
  SetWidth32Window();
  windows::OpenScale();
  runtime::state.registry.IndexBuildRunning = true;
  // The build calls the step without moving the record pointer.
  for (int calls = 1; calls <= 40; ++calls) {
    runtime::state.registry.ScaleStep();
    int steps = calls / 2;
    EXPECT_EQ(BarHalfCells(13, 11), static_cast<int>(std::floor(steps * 64.0 / 99.0 + 0.5)))
        << "call " << calls;
  }
  runtime::state.registry.IndexBuildRunning = false;
}

TEST_F(ScaleTest, BarGoesOnEveryInnerRowInTheBarColour) {
  UseRecords(3);
  windows::SetScaleColors(7, 1, 14, 0);
  windows::SetScaleWindow(20, 5, 31, 9, 2, " Suche ");
  windows::OpenScale();
  EXPECT_EQ(CharAt(20, 5), 0xC9);
  EXPECT_EQ(AttrAt(20, 5), 0x17);
  EXPECT_EQ(TextAt(23, 5, 7), " Suche ");
  dbf::SKIP(1);  // half of 2 x 10 half-cells
  for (int row = 6; row <= 8; ++row) {
    EXPECT_EQ(TextAt(21, row, 6), std::string(5, static_cast<char>(kFull)) + ' ') << row;
    EXPECT_EQ(AttrAt(21, row), 0x1E) << row;
  }
  EXPECT_EQ(CharAt(21, 9), 0xCD);
}

struct RulerCase {
  int inner;
  std::string ruler;  // empty: none
};

class RulerTest : public ScaleTest, public ::testing::WithParamInterface<RulerCase> {};

TEST_P(RulerTest, RulerChosenByInnerWidthAndBarMatchesIt) {
  const RulerCase& c = GetParam();
  UseRecords(10);
  // Three rows tall: with a ruler the window grows to four.
  const int left = 1, right = left + c.inner + 1;
  windows::SetScaleWindow(left, 5, right, 7, 1, "WITHSCALE");
  const Screen before = Snapshot();
  windows::OpenScale();
  ASSERT_TRUE(windows::state.scale.ScaleOpen);
  for (int i = 0; i < 9; ++i) dbf::SKIP(1);
  if (c.ruler.empty()) {
    EXPECT_EQ(CharAt(left, 7), 0xC0);
    EXPECT_EQ(BarHalfCells(6, left + 1), 2 * c.inner);
  } else {
    const int length = static_cast<int>(c.ruler.size());
    const int barLeft = left + (c.inner + 2 - (length + 1)) / 2;
    EXPECT_EQ(CharAt(left, 8), 0xC0);
    EXPECT_EQ(TextAt(barLeft + 1, 7, length), c.ruler);
    // The bar ends under the last digit of "100".
    EXPECT_EQ(BarHalfCells(6, barLeft + 1), 2 * (length - 1));
    EXPECT_EQ(CharAt(barLeft + 1, 7), '0');
    EXPECT_EQ(CharAt(barLeft + length, 7), '%');
  }
  windows::CloseScale();
  EXPECT_EQ(Snapshot(), before);
}

const std::string k100 =
    cp437("0∙∙∙∙∙∙10∙∙∙∙∙20∙∙∙∙∙30∙∙∙∙∙40∙∙∙∙∙50∙∙∙∙∙60∙∙∙∙∙70∙∙∙∙∙80∙∙∙∙∙90∙∙∙∙100%");
const std::string k90 = cp437("0∙∙∙∙∙10∙∙∙∙20∙∙∙∙30∙∙∙∙40∙∙∙∙50∙∙∙∙60∙∙∙∙70∙∙∙∙80∙∙∙∙90∙∙∙100%");
const std::string k80 = cp437("0∙∙∙∙10∙∙∙20∙∙∙30∙∙∙40∙∙∙50∙∙∙60∙∙∙70∙∙∙80∙∙∙90∙∙100%");
const std::string k70 = cp437("0∙∙∙10∙∙20∙∙30∙∙40∙∙50∙∙60∙∙70∙∙80∙∙90∙100%");
const std::string k60 = cp437("0∙10∙20∙30∙40∙50∙60∙70∙80∙90∙100%");
const std::string k50 = cp437("0∙∙20∙∙40∙∙60∙∙80∙∙100%");
const std::string k40 = cp437("0∙∙25∙∙50∙∙75∙∙100%");
const std::string k30 = cp437("0∙25∙50∙75∙100%");
const std::string k20 = cp437("0∙∙50∙∙100%");

INSTANTIATE_TEST_SUITE_P(
    Widths, RulerTest,
    ::testing::Values(RulerCase{10, ""}, RulerCase{11, k20}, RulerCase{14, k20}, RulerCase{15, k30},
                      RulerCase{18, k30}, RulerCase{19, k40}, RulerCase{22, k40},
                      RulerCase{23, k50}, RulerCase{32, k50}, RulerCase{33, k60},
                      RulerCase{42, k60}, RulerCase{43, k70}, RulerCase{52, k70},
                      RulerCase{53, k80}, RulerCase{62, k80}, RulerCase{63, k90},
                      RulerCase{72, k90}, RulerCase{73, k100}, RulerCase{78, k100}),
    [](const auto& info) { return "Inner" + std::to_string(info.param.inner); });

struct TitleCase {
  const char* name;
  std::string given;
  std::string title;
  bool withScale;
};

class ScaleTitleTest : public WindowsTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(ScaleTitleTest, WithScaleIsCutOutOfTheTitle) {
  const TitleCase& c = GetParam();
  windows::SetScaleWindow(37, 16, 70, 18, 193, c.given);
  EXPECT_EQ(windows::state.scaleSettings.title, c.title);
  EXPECT_EQ(windows::state.scaleSettings.WithScale, c.withScale);
  EXPECT_EQ(windows::state.scaleSettings.style, 193);
}

INSTANTIATE_TEST_SUITE_P(Titles, ScaleTitleTest,
                         ::testing::Values(TitleCase{"Appended", " Datenbank durchsuchen WITHSCALE",
                                                     " Datenbank durchsuchen ", true},
                                           TitleCase{"Only", "WITHSCALE", "", true},
                                           TitleCase{"OnlyWithBlanks", "  withScale ", "", true},
                                           TitleCase{"Plain", " Suche ", " Suche ", false},
                                           TitleCase{"Inside", "Suche WITHSCALE l", "Suche  l",
                                                     true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScaleTest, WindowCornersKeptOrTakenAsRowColumnPairs) {
  windows::SetScaleWindow(37, 16, 70, 18, 1, "");
  windows::SetScaleWindow(windows::kKeepScaleWindow, 1, 2, 3, 5, "Titel");
  const windows::ScaleSettings& s = windows::state.scaleSettings;
  EXPECT_EQ(s.left, 37);
  EXPECT_EQ(s.top, 16);
  EXPECT_EQ(s.right, 70);
  EXPECT_EQ(s.bottom, 18);
  EXPECT_EQ(s.style, 5);
  EXPECT_EQ(s.title, "Titel");
  screen::SetRowColMode(1);
  windows::SetScaleWindow(11, 9, 13, 42, 1, "");
  EXPECT_EQ(s.left, 10);
  EXPECT_EQ(s.top, 12);
  EXPECT_EQ(s.right, 43);
  EXPECT_EQ(s.bottom, 14);
  // Opened in that mode, the window still uses screen positions.
  UseRecords(5);
  windows::OpenScale();
  EXPECT_EQ(CharAt(10, 12), 0xDA);
  EXPECT_TRUE(screen::state.RowColMode);
}

TEST_F(ScaleTest, ReopeningGivesUpTheFirstCellsAndExitFreesTheScale) {
  UseRecords(20);
  SetWidth32Window();
  const std::size_t inUse = MemoryInUse();
  windows::OpenScale();
  windows::OpenScale();
  windows::CloseScale();
  EXPECT_EQ(MemoryInUse(), inUse);
  windows::OpenScale();
  const Screen open = Snapshot();
  EXPECT_THROW(platform::Halt(1), platform::ProgramHalted);
  EXPECT_FALSE(windows::state.scale.ScaleOpen);
  EXPECT_EQ(runtime::state.registry.ScaleStep, nullptr);
  EXPECT_EQ(windows::state.scale.region.cells.get(), nullptr);
  EXPECT_EQ(Snapshot(), open);
}

}  // namespace
}  // namespace windows_test
