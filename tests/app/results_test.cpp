// The result screens: the conversion factors, the master-data screen, the
// names screen's counter, the loading of results and the paging keys.
#include "app/results.h"

#include <cmath>

#include "app_fixture.h"

namespace app_test {
namespace {

using platform::scan::F1;
using platform::scan::F10;
using platform::scan::F7;
using platform::scan::F8;
using platform::scan::F9;

TEST(Factors, PpmAndMilligramsPerCubicMetre) {
  // At 293 K and 1.013 bar a mole of gas fills 24.06 l: one ppm of a gas of
  // molar mass M weighs M / 24.06 mg in a cubic metre, so the factor from ppm
  // to mg/m3 grows with M and the one back falls.
  struct Case {
    double m, ppmToMg, mgToPpm;
  } cases[] = {
      {46.07, 1.914418, 0.522352},  // ethanol
      {86.18, 3.581170, 0.279238},  // n-hexane
      {18.02, 0.748813, 1.335447},  // water
      {1.0, 0.041555, 24.064758},
  };
  for (const Case& c : cases) {
    app::ConversionFactors f = app::Factors(c.m);
    EXPECT_TRUE(f.valid);
    EXPECT_NEAR(f.ppmToMgPerM3, c.ppmToMg, 1e-6) << c.m;
    EXPECT_NEAR(f.mgPerM3ToPpm, c.mgToPpm, 1e-6) << c.m;
    EXPECT_NEAR(f.ppmToMgPerM3, c.m / 24.06, 1e-3 * c.m) << c.m;
    // One undoes the other.
    EXPECT_NEAR(f.ppmToMgPerM3 * f.mgPerM3ToPpm, 1.0, 1e-12) << c.m;
  }
  EXPECT_FALSE(app::Factors(0.0).valid);
}

class ResultScreenTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    screen::SetLanguage(5);
    app::StartSubstanceData();
  }
  void Current(const std::string& cas, double mass, const std::string& remark) {
    app::ChstRecord& r = app::state.data.CurrentSubstance;
    r = app::BlankChstRecord();
    app::SetSlotText(r.bytes, app::ChstRecord::kCasNr, cas);
    app::SetSlotText(r.bytes, app::ChstRecord::kSummenformel, "C2 H6 O");
    app::SetMolmasse(r, mass);
    app::SetSlotText(r.bytes, app::ChstRecord::kSchmelzpunkt, "-114,1");
    app::SetSlotText(r.bytes, app::ChstRecord::kSiedepunkt, "78,3");
    app::SetSlotText(r.bytes, app::ChstRecord::kDichte, "0,789");
    app::SetSlotText(r.bytes, app::ChstRecord::kDampfdruck, "58 (20)");
    app::SetSlotText(r.bytes, app::ChstRecord::kGeruchsschwelle, "19");
    app::SetSlotText(r.bytes, app::ChstRecord::kBemerkung, remark);
    app::state.data.CurrentNames = app::BlankNames();
    app::state.data.CurrentNames[0] = "Ethanol" + std::string(53, ' ');
  }
};

TEST_F(ResultScreenTest, MasterDataScreenOfEthanol) {
  std::string remark = std::string(49, 'a') + "A" + std::string(49, 'b') + "B" + "c";
  Current("    64-17-5", 46.07, remark);
  app::MasterDataScreen();
  EXPECT_EQ(Row(2),
            cp437("                   │ VORELIS - Stammdaten │   CAS-Nr :     64-17-5").str());
  EXPECT_EQ(Row(5), "         Ethanol");
  EXPECT_EQ(Row(7), "Summenformel: C2 H6 O                  Molmasse:  46,07");
  EXPECT_EQ(
      Row(9),
      cp437("Schmelzpkt.: -114,1  °C       Siedepkt.: 78,3    °C      Dichte: 0,789 g/ml").str());
  EXPECT_EQ(Row(11), cp437("Dampfdruck [mbar(°C)]: 58 (20)").str());
  EXPECT_EQ(Row(13), "Geruchsschwelle: 19 mg/m3");
  EXPECT_EQ(
      Row(15),
      cp437("Rechenfaktor (20°C) ppm -> mg/m3:  1,9144          mg/m3 -> ppm:  0,5224").str());
  // The remark in three rows of 50 characters, trailing blanks as blanks.
  EXPECT_EQ(TextAt(15, 17, 50), std::string(49, 'a') + "A");
  EXPECT_EQ(TextAt(15, 18, 50), std::string(49, 'b') + "B");
  EXPECT_EQ(TextAt(15, 19, 50), "c" + std::string(49, ' '));
  EXPECT_EQ(Row(23),
            cp437("     F9 Trivialnamen,  F8  vor,  F7  zurück,  F2  Druck,  F1  Menü").str());
  const uint8_t key = 0 + 16 * 2;
  for (auto [column, cells] : {std::pair{5, 4}, {23, 4}, {33, 4}, {46, 4}, {58, 4}}) {
    for (int c = column; c < column + cells; ++c) EXPECT_EQ(AttrAt(c, 23), key) << c;
    EXPECT_NE(AttrAt(column + cells, 23), key) << column;
  }
}

TEST_F(ResultScreenTest, EachFactorStandsAfterItsOwnLabel) {
  struct Case {
    const char* cas;
    double mass;
    const char* ppmToMg;
    const char* mgToPpm;
  };
  const Case cases[] = {
      {"    64-17-5", 46.07, " 1,9144", " 0,5224"},  // ethanol
      {"   110-54-3", 86.18, " 3,5812", " 0,2792"},  // n-hexane
  };
  for (const Case& c : cases) {
    Current(c.cas, c.mass, "");
    app::MasterDataScreen();
    EXPECT_EQ(Row(15), cp437("Rechenfaktor (20°C) ppm -> mg/m3: ") + c.ppmToMg +
                           cp437("          mg/m3 -> ppm: ") + c.mgToPpm)
        << c.cas;
  }
}

TEST_F(ResultScreenTest, ZeroMolarMassLeavesTheFactorsBlank) {
  Current("    67-64-1", 0.0, "");
  app::MasterDataScreen();
  EXPECT_EQ(Row(7), "Summenformel: C2 H6 O                  Molmasse:   0,00");
  EXPECT_EQ(Row(15),
            cp437("Rechenfaktor (20°C) ppm -> mg/m3:                  mg/m3 -> ppm:").str());
  EXPECT_EQ(Row(13), "Geruchsschwelle: 19 mg/m3");
}

TEST_F(ResultScreenTest, CounterShowsBothNumbersInTwoPlaces) {
  Current("  7732-18-5", 18.02, "");
  app::NamesScreen(5, 12);
  EXPECT_EQ(TextAt(1, 2, 9), " 5 von 12");
  app::NamesScreen(29, 29);
  EXPECT_EQ(TextAt(1, 2, 9), "29 von 29");
}

class BrowseTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    Open(
        {
            {"    50-00-0", "C H2 O", "30.030", "Formaldehyd"},
            {"    64-17-5", "C2 H6 O", "46.070", "Ethanol"},
            {"    67-64-1", "C3 H6 O", "58.080", "Aceton"},
        },
        {
            {"    64-17-5", "Ethanol"},
            {"    50-00-0", "Formaldehyd"},
            {"    67-64-1", "Aceton"},
            {"    64-17-5", "Weingeist"},
            {"    71-43-2", "Benzol"},  // a name without master data
        });
  }
  void Found(const std::vector<std::string>& cas) {
    app::ClearFoundCas();
    for (std::size_t i = 0; i < cas.size(); ++i) app::state.data.FoundCas[i] = cas[i];
    app::LoadResults(static_cast<int>(cas.size()));
  }
  void Browse(int n, const std::string& keys) {
    RunUntilKeysRunOut([n] { app::BrowseResults(n); }, keys);
  }
};

TEST_F(BrowseTest, ResultsAreLoadedWithTheirNames) {
  Found({"    64-17-5", "    71-43-2"});
  Browse(2, "");
  EXPECT_EQ(Row(5), "         Ethanol");
  EXPECT_EQ(Row(6), "         Weingeist");
  EXPECT_EQ(Row(7), "");
  EXPECT_EQ(app::Summenformel(app::state.data.CurrentSubstance).substr(0, 7), "C2 H6 O");
  // Benzene has a name but no master data: a blank record.
  Browse(2, F(F8) + F(F10));
  EXPECT_EQ(TextAt(10, 5, 6), "Benzol");
  EXPECT_EQ(Row(7), "Summenformel:                          Molmasse:   0,00");
  EXPECT_EQ(app::CasNr(app::state.data.CurrentSubstance), std::string(11, ' '));
}

TEST_F(BrowseTest, PagingKeysAndEndHints) {
  Found({"    50-00-0", "    64-17-5", "    67-64-1"});
  struct Case {
    std::string keys;
    const char* counter;
    const char* hint;  // row 24
  } cases[] = {
      {"", " 1 von  3", ""},
      {F(F8), " 2 von  3", ""},
      {F(F8) + F(F8), " 3 von  3", "              Ende der Datei erreicht"},
      {F(F8) + F(F8) + F(F8), " 3 von  3", "              Ende der Datei erreicht"},
      {F(platform::scan::Down) + F(platform::scan::Down) + F(F7), " 2 von  3", ""},
      {F(F8) + F(F7), " 1 von  3", "              Anfang der Datei erreicht"},
      {F(F7), " 1 von  3", "              Anfang der Datei erreicht"},
      {F(platform::scan::Up), " 1 von  3", "              Anfang der Datei erreicht"},
      // From the master data F8 goes to the names screen of the next one.
      {F(F10) + F(F8), " 2 von  3", ""},
      // F9 and cursor left redraw the names screen without moving.
      {F(F8) + F(F10) + F(F9), " 2 von  3", ""},
      {F(F8) + F(F10) + F(platform::scan::Left), " 2 von  3", ""},
      {F(F8) + "x" + F(platform::scan::F5), " 2 von  3", ""},
  };
  for (const Case& c : cases) {
    Found({"    50-00-0", "    64-17-5", "    67-64-1"});
    Browse(3, c.keys);
    EXPECT_EQ(TextAt(1, 2, 9), c.counter) << c.keys.size() << " " << c.counter;
    EXPECT_EQ(Row(24), c.hint) << c.counter;
  }
  // The hints are painted in the key colours from column 10.
  Found({"    50-00-0", "    64-17-5", "    67-64-1"});
  Browse(3, F(F8) + F(F8));
  const uint8_t key = 0 + 16 * 2;
  EXPECT_EQ(AttrAt(10, 24), key);
  EXPECT_EQ(AttrAt(42, 24), key);
  EXPECT_NE(AttrAt(43, 24), key);
}

TEST_F(BrowseTest, OneResultShowsBothHints) {
  Found({"    67-64-1"});
  Browse(1, F(F8));
  EXPECT_EQ(TextAt(1, 2, 9), " 1 von  1");
  EXPECT_EQ(Row(24), "              Ende der Datei erreicht");
  Found({"    67-64-1"});
  Browse(1, F(F7));
  EXPECT_EQ(Row(24), "              Anfang der Datei erreicht");
}

TEST_F(BrowseTest, F1EndsThePagingAndReleasesTheResults) {
  Found({"    50-00-0", "    64-17-5"});
  RunToEnd([] { app::BrowseResults(2); }, F(F8) + F(F1));
  EXPECT_EQ(app::state.data.Results, nullptr);
  // The last shown substance stays current.
  EXPECT_EQ(app::CasNr(app::state.data.CurrentSubstance), "    64-17-5");
}

int printed = 0;
std::string printedCas;
void CountPrint() {
  ++printed;
  printedCas = std::string(app::CasNr(app::state.data.CurrentSubstance));
}

TEST_F(BrowseTest, F2PrintsTheSheetOfTheCurrentSubstance) {
  auto saved = app::state.PrintCurrentSheet;
  app::state.PrintCurrentSheet = CountPrint;
  printed = 0;
  Found({"    50-00-0", "    64-17-5"});
  Browse(2, F(F8) + F(platform::scan::F2));
  app::state.PrintCurrentSheet = saved;
  EXPECT_EQ(printed, 1);
  EXPECT_EQ(printedCas, "    64-17-5");
  EXPECT_EQ(TextAt(1, 2, 9), " 2 von  2");
}

}  // namespace
}  // namespace app_test
