// The information pages: the live database state on the second F5 page and
// one page turned per key.
#include "app/info_pages.h"

#include <gtest/gtest.h>

#include "app_fixture.h"

namespace app_test {
namespace {

class InfoPages : public AppTest {
 protected:
  // CHTR.DBF last changed on 3 November 2024; counts of 3 names and 2 substances.
  void OpenDated(int chtrRecords) {
    std::vector<dbf_fixture::Row> chst = {{{"    64-17-5"}}, {{"  7732-18-5"}}};
    std::vector<dbf_fixture::Row> chtr;
    for (int i = 0; i < chtrRecords; ++i) chtr.push_back({{"    64-17-5", "Ethanol"}});
    dbf_fixture::HeaderOptions november;
    november.year = 124;
    november.month = 11;
    november.day = 3;
    dbf_fixture::WriteDbf(dir.File("CHST.DBF"), kChstFields, chst);
    dbf_fixture::WriteDbf(dir.File("CHTR.DBF"), kChtrFields, chtr, november);
    app::DatabaseInit();
  }
};

TEST_F(InfoPages, SecondUsagePageShowsVersionAndCounts) {
  OpenDated(3);
  // One key turns one page even with more typed ahead: page 2 then waits.
  RunUntilKeysRunOut(app::UsagePages, "abc");
  EXPECT_EQ(TextAt(9, 17, 43), "Die hier vorliegende Datenbankversion  1124");
  EXPECT_EQ(Row(18), cp437("        enthält mehr als     3 Trivialnamen"));
  EXPECT_EQ(Row(19), cp437("        und     2 Stammdatensätze."));
  EXPECT_EQ(TextAt(18, 2, 46), cp437("│  Nutzung / Update der Vorelis - Datenbank  │"));
  EXPECT_EQ(Row(23), cp437(" Bitte Taste drücken"));
  EXPECT_EQ(dbf::Alias(), "CHST");  // work area 1 is current again
}

TEST_F(InfoPages, CountsAboveFiveDigitsWiden) {
  OpenDated(100000);
  RunUntilKeysRunOut(app::UsagePages, "x");
  EXPECT_EQ(Row(18), cp437("        enthält mehr als 100000 Trivialnamen"));
}

TEST_F(InfoPages, DescriptionPagesTurnOneAtATime) {
  OpenDated(1);
  RunUntilKeysRunOut(app::DescriptionPages, "");
  EXPECT_EQ(TextAt(18, 2, 46), cp437("│    Beschreibung der Vorelis - Datenbank    │"));
  EXPECT_EQ(TextAt(5, 5, 7), "VORELIS");
  EXPECT_EQ(AttrAt(5, 5), 0x1C);
  EXPECT_EQ(Row(24), cp437(" Bitte Taste drücken"));
  platform::FlushKeys();
  RunUntilKeysRunOut(app::DescriptionPages, platform::ExtKey(platform::scan::F1) + "zz");
  EXPECT_TRUE(ScreenShows("Die Suche nach Trivialnamen (F1)"));
}

}  // namespace
}  // namespace app_test
