// CAS numbers: the 11-character form, the entry form and
// the search with its names screen, master-data screen and messages.
#include "app/cas_search.h"
#include "app/results.h"
#include "app_fixture.h"

namespace app_test {
namespace {

using platform::scan::F1;
using platform::scan::F10;
using platform::scan::F7;
using platform::scan::F8;
using platform::scan::F9;

// The first part arrives as the entry field holds it, left-aligned and padded to six places. "64
// " with "-17-5" must become "    64-17-5", while a wholly blank first part stays six blanks.
TEST(CasText, FirstPartIsRightAlignedInSixPlaces) {
  struct Case {
    const char* first;
    const char* rest;
    const char* cas;
  } cases[] = {
      {"64    ", "-17-5", "    64-17-5"}, {"7732  ", "-18-5", "  7732-18-5"},
      {"123456", "-78-9", "123456-78-9"}, {"      ", "-17-9", "      -17-9"},
      {"1     ", "-  - ", "     1-  - "},
  };
  for (const Case& c : cases) EXPECT_EQ(app::CasText(c.first, c.rest), c.cas) << c.first;
}

class CasSearchTest : public AppTest {
 protected:
  // The base set-up must run first: it enters the scratch directory and starts the layers, and
  // Open writes its files there.
  void SetUp() override {
    AppTest::SetUp();
    std::vector<TrivialName> names = {
        {"    64-17-5", "Ethanol"},
        {"  7732-18-5", "Wasser"},
        {"    64-17-5", cp437("Äthylalkohol")},
        {"    67-64-1", "Aceton"},
    };
    // Water has more names than a substance holds: its first 15 are kept.
    for (int i = 2; i <= 17; ++i) names.push_back({"  7732-18-5", "Wasser " + std::to_string(i)});
    // The highest number: its names are the last in key order.
    names.push_back({"123456-78-0", "Letzter Stoff"});
    // "Letzter Name" sorts before "Letzter Stoff" but is written after it, so a list sorted by
    // name would show up in the test below.
    names.push_back({"123456-78-0", "Letzter Name"});
    Open(
        {
            {"    64-17-5", "C2 H6 O", "46.070", std::string(50, 'a') + std::string(50, 'b') + "c"},
            {"  7732-18-5", "H2 O", "18.020", ""},
            {"    50-00-0", "C H2 O", "30.030", ""},  // no names at all
            {"    67-64-1", "C3 H6 O", "", ""},       // a blank molar mass
            {"123456-78-0", "C H4", "16.040", ""},
        },
        names);
  }
};

// Return ends the first field after two of its six places. The last digit ends the form by itself,
// so no second Return is typed. The screen keeps the number left-aligned; only the returned text
// is shifted right.
TEST_F(CasSearchTest, EntryFormGivesTheElevenCharacterForm) {
  platform::TypeKeys("64\r175");
  app::CasEntry entry = app::ReadCasNumber(10);
  EXPECT_FALSE(entry.aborted);
  EXPECT_EQ(entry.cas, "    64-17-5");
  EXPECT_EQ(TextAt(10, 10, 14), "CAS - Nummer :");
  EXPECT_EQ(TextAt(25, 10, 11), "64    -17-5");
}

// Esc comes in the first field, Ctrl-Q after one digit of the second. The key count in a failure
// message tells them apart: 3 for Esc, 5 for Ctrl-Q.
TEST_F(CasSearchTest, EscAndCtrlQEndTheEntryAtOnce) {
  for (std::string keys : {"64\x1b", "64\r1\x11"}) {
    platform::TypeKeys(keys);
    EXPECT_TRUE(app::ReadCasNumber(10).aborted) << keys.size();
  }
  // PgUp carries on with what was typed; the second field was never entered.
  platform::TypeKeys("77" + F(platform::scan::PgUp));
  app::CasEntry entry = app::ReadCasNumber(18);
  EXPECT_FALSE(entry.aborted);
  // The first part is right-aligned in six places and the five places after it are blank, without
  // hyphens.
  EXPECT_EQ(entry.cas, "    77     ");
  // Leaving the second field backwards keeps its hyphens.
  platform::TypeKeys("12\r3" + F(platform::scan::Up) + F(platform::scan::Up));
  entry = app::ReadCasNumber(18);
  EXPECT_FALSE(entry.aborted);
  EXPECT_EQ(entry.cas, "    12-3 - ");
}

TEST_F(CasSearchTest, FoundSubstanceShowsItsNamesInKeyOrder) {
  RunUntilKeysRunOut(app::CasSearch, "64\r175");
  EXPECT_EQ(Row(2),
            cp437(" 1 von  1          │ VORELIS -  Recherche │   CAS-Nr :     64-17-5").str());
  EXPECT_EQ(Row(5), "         Ethanol");
  EXPECT_EQ(Row(6), cp437("         Äthylalkohol").str());
  EXPECT_EQ(Row(7), "");
  EXPECT_EQ(TextAt(10, 5, 60), "Ethanol" + std::string(53, ' '));
  EXPECT_EQ(Row(23),
            cp437("     F10  Stammdaten,  F8  vor,  F7  zurück,  F2  Druck,  F1  Menü").str());
  // The key names black on green: " F10 " and then " F8 ", " F7 ", " F2 ", " F1 ".
  const uint8_t key = 0 + 16 * 2;
  // Each pair is a key name's first column and its cell count, blanks included: " F10 " covers
  // columns 5 to 9. The cell just after must differ, so a colour running on into the label fails.
  for (auto [column, cells] : {std::pair{5, 5}, {23, 4}, {33, 4}, {46, 4}, {58, 4}}) {
    for (int c = column; c < column + cells; ++c) EXPECT_EQ(AttrAt(c, 23), key) << c;
    EXPECT_NE(AttrAt(column + cells, 23), key) << column;
  }
  EXPECT_EQ(app::CasNr(app::state.data.CurrentSubstance), "    64-17-5");
}

// "Wasser" and "Wasser 2" to "Wasser 17" make 17 names, two too many. The fifteen kept fill rows 5
// to 19, so row 20 must be blank.
TEST_F(CasSearchTest, MoreThanFifteenNamesKeepTheFirstFifteen) {
  RunUntilKeysRunOut(app::CasSearch, "7732\r185");
  EXPECT_EQ(Row(5), "         Wasser");
  EXPECT_EQ(Row(6), "         Wasser 2");
  EXPECT_EQ(Row(19), "         Wasser 15");
  EXPECT_EQ(Row(20), "");
  EXPECT_EQ(app::state.data.CurrentNames[14].substr(0, 9), "Wasser 15");
}

// Six digits fill the first field, so the entry moves on without Return. No other number follows
// these names in key order, so collecting them must also stop properly at the end.
TEST_F(CasSearchTest, NamesAtTheEndOfTheFileAreAllShown) {
  RunUntilKeysRunOut(app::CasSearch, "123456780");
  EXPECT_EQ(Row(5), "         Letzter Stoff");
  EXPECT_EQ(Row(6), "         Letzter Name");
  EXPECT_EQ(Row(7), "");
}

TEST_F(CasSearchTest, SubstanceWithoutNamesShowsABlankList) {
  RunUntilKeysRunOut(app::CasSearch, "50\r000");
  EXPECT_EQ(TextAt(56, 2, 11), "    50-00-0");
  for (int row = 5; row <= 19; ++row) EXPECT_EQ(Row(row), "") << row;
}

// Running out of keys leaves CasSearch by an exception, so each run starts a new search and types
// the number again.
TEST_F(CasSearchTest, KeysOfTheNamesAndMasterDataScreens) {
  // F10 shows the master data; F7 and F8 do nothing; F9 goes back.
  RunUntilKeysRunOut(app::CasSearch, "64\r175" + F(F10));
  EXPECT_EQ(TextAt(20, 2, 24), cp437("│ VORELIS - Stammdaten │").str());
  RunUntilKeysRunOut(app::CasSearch, "64\r175" + F(F10) + F(F8) + F(F7));
  EXPECT_EQ(TextAt(20, 2, 24), cp437("│ VORELIS - Stammdaten │").str());
  RunUntilKeysRunOut(app::CasSearch, "64\r175" + F(F10) + F(F9));
  EXPECT_EQ(TextAt(1, 2, 9), " 1 von  1");
  RunUntilKeysRunOut(app::CasSearch, "64\r175" + F(platform::scan::Right) + "x" +
                                         F(platform::scan::Left) + F(platform::scan::Right));
  EXPECT_EQ(TextAt(20, 2, 24), cp437("│ VORELIS - Stammdaten │").str());
  // F1 leaves the search itself: a further wait for a key would throw and fail RunToEnd.
  RunToEnd(app::CasSearch, "64\r175" + F(F1));
}

TEST_F(CasSearchTest, WrongCheckDigitIsReportedWithoutALookUp) {
  // The check digit is the last digit of the weighted sum 8*1 + 1*2 + 2*3 + 3*4 + 7*5 + 7*6 = 105,
  // so 7732-18 needs 5 and the typed 4 is wrong.
  RunUntilKeysRunOut(app::CasSearch, "7732\r184");
  EXPECT_EQ(TextAt(15, 14, 27), "CAS - Nummer ist fehlerhaft");
  const uint8_t alert = 4 + 16 * 15;
  // The 27 characters start at column 15 with five coloured cells on either side, which gives
  // columns 10 to 46.
  for (int c = 10; c < 47; ++c) EXPECT_EQ(AttrAt(c, 14), alert) << c;
  EXPECT_NE(AttrAt(47, 14), alert);
  // One key returns to the menu.
  RunToEnd(app::CasSearch, "7732\r184x");
}

TEST_F(CasSearchTest, UnknownNumberIsNamedInItsElevenCharacterForm) {
  // The check digit is right here (3 + 8 + 3 + 28 = 42, so 2), which lets the number get as far as
  // the look-up.
  RunUntilKeysRunOut(app::CasSearch, "71\r432");
  EXPECT_EQ(Row(14), "              CAS-Nummer     71-43-2 wurde nicht gefunden");
  const uint8_t alert = 4 + 16 * 15;
  for (int c = 10; c < 63; ++c) EXPECT_EQ(AttrAt(c, 14), alert) << c;
  RunToEnd(app::CasSearch, "71\r432" + F(F1));
}

TEST_F(CasSearchTest, EscLeavesWithoutMessage) {
  RunToEnd(app::CasSearch, "77\x1b");
  EXPECT_FALSE(ScreenShows("fehlerhaft"));
}

}  // namespace
}  // namespace app_test
