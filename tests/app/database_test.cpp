// The database start: the date text, the index files built when missing and
// announced on their rows, opened without building when present, and a
// missing data file that halts the program.
#include <filesystem>

#include "app_fixture.h"
#include "forms/forms.h"
#include "index/index.h"
#include "runtime/hooks.h"
#include "runtime/language.h"
#include "runtime/runtime.h"

namespace app_test {
namespace {

TEST(DateText, DayAndMonthArePaddedWithBlanks) {
  struct Case {
    int day, month, year;
    const char* text;
  } cases[] = {
      {1, 1, 2027, " 1. 1.27"},
      {24, 12, 2026, "24.12.26"},
      {9, 10, 1999, " 9.10.99"},
      {31, 3, 2000, "31. 3.00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app::DateText(c.day, c.month, c.year), c.text) << c.day << "." << c.month;
  }
}

class DatabaseInitTest : public AppTest {
 protected:
  const std::vector<Substance> substances = {
      {"    64-17-5", "C2 H6 O", "46.070", ""},
      {"  7732-18-5", "H2 O", "18.020", ""},
  };
  const std::vector<TrivialName> names = {
      {"  7732-18-5", "Wasser"},
      {"    64-17-5", "Ethanol"},
  };
};

TEST_F(DatabaseInitTest, BuildsBothMissingIndexesOnTheirRows) {
  platform::Date date{2027, 1, 1};
  platform::SetTestDate(&date);
  Open(substances, names);
  EXPECT_EQ(app::state.TodayText, " 1. 1.27");
  EXPECT_TRUE(std::filesystem::exists(dir.File("CHST.IND")));
  EXPECT_TRUE(std::filesystem::exists(dir.File("CHTR.IND")));
  EXPECT_EQ(TextAt(15, 5, 51), cp437("VORELIS - Datenbank     --  Initialisierungsroutine").str());
  // Each announcement stays on its row; the index layer's progress lines
  // begin on the same row and write over its first words.
  EXPECT_EQ(TextAt(25, 10, 15), "Stammdaten ... ");
  EXPECT_EQ(TextAt(25, 15, 17), "Trivialnamen ... ");
  EXPECT_EQ(TextAt(1, 10, 22), "Erstelle Indexdatei...");
  EXPECT_EQ(TextAt(1, 15, 22), "Erstelle Indexdatei...");
  // The busy indicator waits in the top-right corner; area 2 stays current.
  EXPECT_EQ(dbf::state.SpinnerColumn, 80);
  EXPECT_EQ(dbf::state.SpinnerRow, 1);
  EXPECT_FALSE(dbf::state.SpinnerVisible);
  EXPECT_EQ(runtime::state.registry.CurrentArea, 2);
  // The toolkit settings the program relies on.
  EXPECT_EQ(runtime::state.lang.DecimalChar, ',');
  EXPECT_EQ(runtime::state.lang.DateFormat, 5);
  EXPECT_FALSE(runtime::state.lang.Century);
  EXPECT_TRUE(forms::state.EscapeOn);
  EXPECT_FALSE(forms::state.Confirm);
  EXPECT_EQ(screen::state.NormalColor, 14 + 16 * 1);
  EXPECT_EQ(screen::state.EnhancedColor, 0 + 16 * 7);
  EXPECT_EQ(screen::state.BellFrequency, 880);
  EXPECT_EQ(screen::state.BellCount, 2);
  EXPECT_EQ(screen::state.BellDuration, 50);
  // Both files are open with their master index, in key order.
  dbf::Select(1);
  EXPECT_EQ(idx::IndexFileName(1), dir.File("CHST.IND"));
  dbf::GoTop();
  EXPECT_EQ(app::CasNr(app::state.data.chst), "    64-17-5");
  dbf::Select(2);
  dbf::GoTop();
  EXPECT_EQ(app::Name(app::state.data.chtr).substr(0, 7), "Ethanol");
}

TEST_F(DatabaseInitTest, PresentIndexesAreOpenedWithoutBuilding) {
  Open(substances, names);
  dbf::CloseDatabases();
  auto built = std::filesystem::last_write_time(dir.File("CHTR.IND"));
  platform::ConClrScr();
  app::DatabaseInit();
  EXPECT_EQ(Row(10), "");
  EXPECT_EQ(Row(15), "");
  EXPECT_EQ(std::filesystem::last_write_time(dir.File("CHTR.IND")), built);
  dbf::Select(2);
  EXPECT_FALSE(idx::IndexFileName(1).empty());
}

TEST_F(DatabaseInitTest, OnlyTheMissingIndexIsBuilt) {
  Open(substances, names);
  dbf::CloseDatabases();
  std::filesystem::remove(dir.File("CHTR.IND"));
  platform::ConClrScr();
  app::DatabaseInit();
  EXPECT_EQ(Row(10), "");
  EXPECT_EQ(TextAt(25, 15, 17), "Trivialnamen ... ");
  EXPECT_TRUE(std::filesystem::exists(dir.File("CHTR.IND")));
}

TEST_F(DatabaseInitTest, BothIndexesAreInNumericOrderOfTheCasNumber) {
  // The first part is right-aligned with blanks, so water comes before every
  // number with a first part of five or more digits, and a blank number first.
  Open(
      {
          {" 12345-67-8", "C H4", "16.040", ""},
          {"  7732-18-5", "H2 O", "18.020", ""},
          {"           ", "X", "", ""},
          {"123456-78-0", "C H4 O", "32.040", ""},
          {"    64-17-5", "C2 H6 O", "46.070", ""},
      },
      {
          {"123456-78-0", "Letzter"},
          {"  7732-18-5", "Wasser"},
          {"           ", "Ohne Nummer"},
          {" 12345-67-8", "Mittlerer"},
          {"    64-17-5", "Ethanol"},
      });
  const std::vector<std::string> order = {"           ", "    64-17-5", "  7732-18-5",
                                          " 12345-67-8", "123456-78-0"};
  for (int area : {1, 2}) {
    dbf::Select(area);
    dbf::GoTop();
    std::vector<std::string> keys;
    while (!dbf::dEOF()) {
      keys.push_back(area == 1 ? app::ChstKey() : app::ChtrKey());
      dbf::SKIP(1);
    }
    EXPECT_EQ(keys, order) << "area " << area;
  }
}

TEST_F(DatabaseInitTest, MissingMasterDataFileHaltsWithCode2) {
  WriteDatabase(substances, names);
  std::filesystem::remove(dir.File("CHST.DBF"));
  try {
    app::DatabaseInit();
    ADD_FAILURE() << "the start went on without CHST.DBF";
  } catch (const platform::ProgramHalted& halt) {
    EXPECT_EQ(halt.code, 2);
  }
  EXPECT_TRUE(ScreenShows(cp437("Datei nicht gefunden")));
}

}  // namespace
}  // namespace app_test
