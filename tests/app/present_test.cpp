// What the screen shows is presented at once, past the frame limit, before
// work that may take longer than a frame: the count found and the notice
// before the results are loaded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/formula_search.h"
#include "app/fragment_search.h"
#include "app_fixture.h"
#include "platform/platform.h"
#include "platform/video.h"

namespace app_test {
namespace {

// The test console, with every presentation past the frame limit recorded as
// the screen's rows.
std::vector<std::vector<std::string>> shownAtOnce;
void RecordPresent() {
  if (!platform::state.video.frameNow) return;
  std::vector<std::string> rows;
  for (int row = 1; row <= platform::kScreenRows; ++row) rows.push_back(Row(row));
  shownAtOnce.push_back(rows);
}
platform::ConsoleBackend recording;

bool ShownAtOnce(int row, const std::string& text) {
  for (const auto& rows : shownAtOnce) {
    if (rows[static_cast<std::size_t>(row - 1)] == text) return true;
  }
  return false;
}

class PresentTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    recording = platform::kTestConsole;
    recording.present = RecordPresent;
    platform::StartConsole(recording);
    shownAtOnce.clear();
    Open({{"    64-17-5", "C2 H6 O", "46.070", ""}, {"    60-29-7", "C4 H10 O", "74.120", ""}},
         {{"    64-17-5", "Ethanol"}, {"    60-29-7", "Ethylether"}});
  }
};

TEST_F(PresentTest, TheCountAndTheNoticeShowBeforeTheResultsAreLoaded) {
  struct Case {
    const char* what;
    void (*search)();
    std::string keys;
    int countRow, noticeRow;
    std::string count;
  };
  const Case cases[] = {
      {"fragments", app::FragmentSearch, "ethanol\r\r\r\r", 17, 19,
       "         Es wurden  1 Substanzen mit diesen Fragmenten gefunden"},
      {"formulas", app::FormulaSearch, "C2 H6 O\r", 20, 22,
       "         Es wurden  1 Substanzen mit diesen Formeln gefunden"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shownAtOnce.clear();
    RunUntilKeysRunOut(c.search, c.keys);
    EXPECT_TRUE(ScreenShows("1 von  1"));  // the results were loaded and shown
    EXPECT_TRUE(ShownAtOnce(c.countRow, c.count));
    EXPECT_TRUE(ShownAtOnce(c.noticeRow, "         Die Daten werden eingelesen, bitte warten ..."));
  }
}

}  // namespace
}  // namespace app_test
