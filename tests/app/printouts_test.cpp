// The substance sheet and the update form, printed to a file printer and
// compared byte for byte; the printer question; a printer that fails.
#include "app/printouts.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/cas_search.h"
#include "app/update_form.h"
#include "app_fixture.h"
#include "platform/platform.h"
#include "platform/settings.h"
#include "runtime/errors.h"
#include "windows/windows.h"

namespace app_test {
namespace {

using platform::scan::F2;
using platform::scan::PgDn;

std::string Pad(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// Lines joined with the printer's line ends.
std::string Printout(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& l : lines) bytes += l + "\r\n";
  return bytes;
}

class Printouts : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    static const platform::Date kDay = {2026, 12, 22};
    platform::SetTestDate(&kDay);
    platform::state.settings = platform::Settings{};
    platform::state.settings.printer = "file:" + dir.File("print.txt");
  }

  // Ethanol with three names, a melting point of two digits and a remark
  // that fills its first row and part of the second.
  void OpenEthanol() {
    std::vector<dbf_fixture::Row> chst = {
        {{"    64-17-5", "C2 H6 O", "46.070", "12", "78,3", "0,789", "58 (20)", "",
          std::string(50, 'a') + "Ende"}},
    };
    std::vector<dbf_fixture::Row> chtr = {
        {{"    64-17-5", "Ethanol"}},
        {{"    64-17-5", cp437("Äthylalkohol")}},
        {{"    64-17-5", "Weingeist"}},
    };
    dbf_fixture::WriteDbf(dir.File("CHST.DBF"), kChstFields, chst);
    dbf_fixture::WriteDbf(dir.File("CHTR.DBF"), kChtrFields, chtr);
    app::DatabaseInit();
    app::state.UserName = cp437("Dr. Müller");
  }

  std::string Printed() { return dbf_fixture::ReadBytes(dir.File("print.txt")); }
};

std::vector<std::string> EthanolSheet() {
  std::vector<std::string> l = {
      std::string(65, ' ') + "22.12.26",
      cp437("                  ┌──────────────────────────────────┐"),
      cp437("                  │   V O R E L I S - Trivialnamen   │"),
      cp437("                  └──────────────────────────────────┘"),
      "",
      cp437("            Nutzer : Dr. Müller"),
      "",
      "",
      "     CAS - Nummer     64-17-5",
      "",
      "     " + Pad("Ethanol", 60),
      "     " + Pad(cp437("Äthylalkohol"), 60),
      "     " + Pad("Weingeist", 60),
  };
  for (int i = 0; i < 12; ++i) l.push_back("     " + std::string(60, ' '));
  l.push_back("");
  l.push_back("     Summenformel: C2 H6 O                  Molmasse:  46,07");
  l.push_back("");
  l.push_back(cp437("     Schmelzpunkt: 12°C    Siedepunkt: 78,3°C   Dichte: 0,789 g/ml"));
  l.push_back("");
  l.push_back(cp437("     Dampfdruck [mbar(°C)]: ") + Pad("58 (20)", 40));
  l.push_back("");
  l.push_back("     Geruchsschwelle:  mg/m3");
  l.push_back("");
  l.push_back(cp437("       Rechenfaktor (20°C) ppm -> mg/m3:  1,9144    mg/m3 -> ppm:  0,5224"));
  l.push_back("");
  l.push_back("     " + std::string(50, 'a'));
  l.push_back("     " + Pad("Ende", 50));
  l.push_back("     " + std::string(50, ' '));
  l.push_back("\x0C");
  return l;
}

TEST_F(Printouts, SheetOfACasSearchByteForByte) {
  OpenEthanol();
  RunUntilKeysRunOut(app::CasSearch, "64\r175" + F(F2));
  ASSERT_EQ(EthanolSheet().size(), 40u);
  EXPECT_EQ(Printed(), Printout(EthanolSheet()));
  EXPECT_EQ(Row(24), "");  // the question's row is cleared, the screen stays

  // F2 twice prints two sheets: nothing is remembered between printouts.
  RunToEnd(app::PrintSheet, "");
  EXPECT_EQ(Printed(), Printout(EthanolSheet()) + Printout(EthanolSheet()));
}

TEST_F(Printouts, SheetInUtf8ForSpoolers) {
  OpenEthanol();
  platform::state.settings.printerEncoding = "utf-8";
  RunUntilKeysRunOut(app::CasSearch, "64\r175" + F(F2));
  EXPECT_EQ(Printed(), platform::Utf8FromCp437(Printout(EthanolSheet())));
  EXPECT_NE(Printed().find("°C    Siedepunkt"), std::string::npos);
}

// Control codes in a name and in the user's name from the settings reach the
// printer as the screen shows them, or as blanks in code page 437; the
// printout's own line ends and form feed stay.
TEST_F(Printouts, ControlCodesOfTheDataCannotSteerThePrinter) {
  struct Case {
    const char* encoding;
    std::string nameLine, userLine;
  };
  const Case cases[] = {
      {"cp437", "     " + Pad("E  thanol", 60), "            Nutzer : Dr.  M"},
      {"utf-8", "     E←☺thanol" + std::string(51, ' '), "            Nutzer : Dr.♥ M"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding);
    OpenEthanol();
    platform::state.settings.printerEncoding = c.encoding;
    app::state.UserName = "Dr.\x03 M";
    app::state.data.CurrentNames[0] = Pad("E\x1b\x01thanol", 60);
    std::filesystem::remove(dir.File("print.txt"));
    RunToEnd(app::PrintSheet, "");
    std::string printed = Printed();
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = printed.find("\r\n", at)) != std::string::npos;
         at = end + 2)
      lines.push_back(printed.substr(at, end - at));
    ASSERT_EQ(lines.size(), 40u);
    EXPECT_EQ(lines[5], c.userLine);
    EXPECT_EQ(lines[10], c.nameLine);
    EXPECT_EQ(lines[39], "\x0C");
    // No other control code anywhere.
    std::string rest = printed;
    std::erase_if(rest, [](char b) { return b == '\r' || b == '\n' || b == '\x0C'; });
    EXPECT_EQ(std::count_if(rest.begin(), rest.end(),
                            [](char b) { return static_cast<unsigned char>(b) < 0x20; }),
              0);
  }
}

// The sheet as a download is what a printer that takes UTF-8 gets, whatever
// the printer setting, control codes and markup of the data included; a
// number without master data gives none.
TEST_F(Printouts, SheetDownloadIsWhatAUtf8PrinterGets) {
  std::vector<dbf_fixture::Row> chst = {
      {{"    64-17-5", "C2 H6 O", "46.070", "12", "78,3", "0,789", "58 (20)", "",
        std::string(50, 'a') + "<b>&amp;"}},
  };
  std::vector<dbf_fixture::Row> chtr = {
      {{"    64-17-5", "E\x1b\x01thanol"}},
      {{"    64-17-5", "<script>alert(1)</script>"}},
      {{"    64-17-5", cp437("Äthylalkohol")}},
  };
  dbf_fixture::WriteDbf(dir.File("CHST.DBF"), kChstFields, chst);
  dbf_fixture::WriteDbf(dir.File("CHTR.DBF"), kChtrFields, chtr);
  app::DatabaseInit();
  app::state.UserName = "Dr.\x03 M";
  for (const char* encoding : {"cp437", "utf-8"}) {
    SCOPED_TRACE(encoding);
    platform::state.settings.printerEncoding = encoding;
    std::string download = app::SheetUtf8("    64-17-5");
    platform::state.settings.printerEncoding = "utf-8";
    std::filesystem::remove(dir.File("print.txt"));
    RunUntilKeysRunOut(app::CasSearch, "64\r175" + F(F2));
    EXPECT_EQ(download, Printed());
    EXPECT_EQ(std::count(download.begin(), download.end(), '\n'), 40);
    EXPECT_TRUE(download.starts_with(std::string(65, ' ') + "22.12.26\r\n"));
    EXPECT_NE(download.find("     E←☺thanol"), std::string::npos);
    EXPECT_NE(download.find("     <script>alert(1)</script>"), std::string::npos);
    EXPECT_NE(download.find("ppm -> mg/m3:  1,9144    mg/m3 -> ppm:  0,5224\r\n"),
              std::string::npos);
    EXPECT_TRUE(download.ends_with("\r\n\x0C\r\n"));
  }
  // A service runs for days: the sheet bears the day it is asked for.
  static const platform::Date kLater = {2027, 1, 5};
  platform::SetTestDate(&kLater);
  EXPECT_EQ(app::SheetUtf8("    64-17-5").substr(0, 75), std::string(65, ' ') + " 5. 1.27\r\n");
  EXPECT_EQ(app::SheetUtf8("  7732-18-5"), "");
}

TEST_F(Printouts, SheetPutsEachFactorAfterItsOwnLabel) {
  struct Case {
    double mass;
    const char* ppmToMg;
    const char* mgToPpm;
  };
  const Case cases[] = {
      {46.07, " 1,9144", " 0,5224"},  // ethanol
      {86.18, " 3,5812", " 0,2792"},  // n-hexane
  };
  OpenEthanol();
  for (const Case& c : cases) {
    app::SetMolmasse(app::state.data.CurrentSubstance, c.mass);
    std::vector<std::string> lines = app::SheetLines();
    EXPECT_EQ(lines[34], cp437("       Rechenfaktor (20°C) ppm -> mg/m3: ") + c.ppmToMg +
                             "    mg/m3 -> ppm: " + c.mgToPpm)
        << c.mass;
  }
}

TEST_F(Printouts, SheetOfASubstanceWithoutMolarMassLeavesTheFactorsBlank) {
  OpenEthanol();
  app::state.data.CurrentNames = app::BlankNames();
  app::SetMolmasse(app::state.data.CurrentSubstance, 0);
  std::vector<std::string> lines = app::SheetLines();
  EXPECT_EQ(lines[34], cp437("       Rechenfaktor (20°C) ppm -> mg/m3: ") + std::string(7, ' ') +
                           "    mg/m3 -> ppm: " + std::string(7, ' '));
  EXPECT_EQ(lines[26].substr(lines[26].size() - 6), "  0,00");
}

TEST_F(Printouts, PrinterQuestionUntilReadyOrGivenUp) {
  OpenEthanol();
  std::string missingDir = dir.File("spool");
  platform::state.settings.printer = "file:" + missingDir + "/print.txt";
  // N asks again, other keys are ignored by the box, J gives up.
  RunUntilKeysRunOut(app::CasSearch, "64\r175" + F(F2) + "N");
  EXPECT_TRUE(ScreenShows(cp437("Drucker nicht bereit. Zurück (J/N)")));
  int column = static_cast<int>(TextAt(1, 11, 80).find('D')) + 1;
  EXPECT_EQ(AttrAt(column, 11), 0xF4);  // red on white
  platform::FlushKeys();

  app::StartLayers();
  app::StartState();
  OpenEthanol();
  RunUntilKeysRunOut(app::CasSearch, "64\r175" + F(F2) + "NxJ" + F(F2) + "\x1B");
  EXPECT_FALSE(std::filesystem::exists(missingDir));
  EXPECT_FALSE(ScreenShows(cp437("Drucker nicht bereit")));

  // Once the printer is there, the next F2 prints.
  std::filesystem::create_directory(missingDir);
  RunToEnd(app::PrintSheet, "");
  EXPECT_EQ(dbf_fixture::ReadBytes(missingDir + "/print.txt"), Printout(EthanolSheet()));
}

TEST_F(Printouts, PrinterFailingWhileWritingHaltsWithItsCode) {
  OpenEthanol();
  platform::state.settings.printer = "device:/dev/full";
  platform::TypeKeys("64\r175" + F(F2));
  int code = 0;
  try {
    app::CasSearch();
  } catch (const platform::ProgramHalted& h) {
    code = h.code;
  }
  EXPECT_EQ(code, 101);
  EXPECT_EQ(Row(2), "Programmhalt.");
  EXPECT_EQ(Row(4), "Fehler beim Schreiben auf LPT1 [PrintSheet]");
}

// The first 37 lines of an update form for water with the given names.
std::vector<std::string> FormLines(const std::vector<std::string>& names) {
  std::vector<std::string> l = {
      "      An",
      "",
      "      Zentrale Stoffdatenbank",
      "",
      cp437("      Hauptstraße 1"),
      "",
      cp437("      12345 Köln"),
      "",
      "",
      "",
      cp437("                  ┌──────────────────────────────────┐"),
      cp437("                  │  VORELIS - Korrektur/Ergänzung   │"),
      cp437("                  └──────────────────────────────────┘"),
      "",
      cp437("       Nutzer : Dr. Müller"),
      "",
      "",
      "",
      "",
      "",
      "     CAS - Nummer   7732-18-5",
      "",
  };
  for (int k = 1; k <= 15; ++k) {
    std::string name = k <= int(names.size()) ? names[k - 1] : "";
    l.push_back("     " + std::to_string(k) + "  " + Pad(name, 60));
  }
  return l;
}

class UpdateForm : public Printouts {
 protected:
  void SetUp() override {
    Printouts::SetUp();
    platform::state.settings.recipient[0] = "Zentrale Stoffdatenbank";
    platform::state.settings.recipient[1] = cp437("Hauptstraße 1");
    platform::state.settings.recipient[2] = cp437("12345 Köln");
    OpenEthanol();
    app::StartState();
    app::state.UserName = cp437("Dr. Müller");
  }
};

TEST_F(UpdateForm, EmptyFormPrintsAllFiftyLines) {
  RunToEnd(app::UpdateForm, "7732\r185" + F(PgDn) + F(PgDn));
  std::vector<std::string> expected = FormLines({});
  expected.push_back("");
  expected.push_back("     Summenformel : " + std::string(20, ' ') + "     Molmasse :   0,00");
  expected.push_back("");
  expected.push_back(cp437("     Schmelzpunkt :°C    Siedepunkt :°C   Dichte :g/ml"));
  expected.push_back("");
  expected.push_back(cp437("     Dampfdruck [mbar(°C)] : "));
  expected.push_back("");
  expected.push_back("     Geruchsschwelle :  mg/m3");
  expected.push_back("");
  expected.push_back("     ");
  expected.push_back("     ");
  expected.push_back("     ");
  expected.push_back("\x0C");
  ASSERT_EQ(expected.size(), 50u);
  EXPECT_EQ(Printed(), Printout(expected));
  EXPECT_TRUE(ScreenShows("Formular wird ausgedruckt"));
}

TEST_F(UpdateForm, FilledFormWithUpperCaseFormulaAndNameColumns) {
  // The real field is left by typing its last decimal.
  std::string page2 = std::string("c2 h6 o\r") + "18,02" + "0\r" + "100\r" + "0,998\r" +
                      "23 (20)\r" + "\r" + "Wasser\r";
  std::string page3 = "Wasser\r" + std::string(8, '\r') + "Aqua" + F(PgDn);
  RunToEnd(app::UpdateForm, "7732\r185" + page2 + page3);
  std::vector<std::string> expected = FormLines({"Wasser", "", "", "", "", "", "", "", "", "Aqua"});
  expected.push_back("");
  expected.push_back("     Summenformel : " + Pad("C2 H6 O", 20) + "     Molmasse :  18,02");
  expected.push_back("");
  expected.push_back(cp437("     Schmelzpunkt :0°C    Siedepunkt :100°C   Dichte :0,998 g/ml"));
  expected.push_back("");
  expected.push_back(cp437("     Dampfdruck [mbar(°C)] : ") + Pad("23 (20)", 40));
  expected.push_back("");
  expected.push_back("     Geruchsschwelle :  mg/m3");
  expected.push_back("");
  expected.push_back("     " + Pad("Wasser", 50));
  expected.push_back("     " + std::string(50, ' '));
  expected.push_back("     " + std::string(50, ' '));
  expected.push_back("\x0C");
  EXPECT_EQ(Printed(), Printout(expected));
  // Names 10 to 15 start one column further right than 1 to 9.
  EXPECT_EQ(expected[22].substr(0, 14), "     1  Wasser");
  EXPECT_EQ(expected[31].substr(0, 13), "     10  Aqua");

  platform::state.settings.printerEncoding = "utf-8";
  std::filesystem::remove(dir.File("print.txt"));
  RunToEnd(app::UpdateForm, "7732\r185" + page2 + page3);
  EXPECT_EQ(Printed(), platform::Utf8FromCp437(Printout(expected)));
}

TEST_F(UpdateForm, WrongCheckDigitAndEscapePrintNothing) {
  RunToEnd(app::UpdateForm, "7732\r184" + std::string("x"));
  EXPECT_FALSE(std::filesystem::exists(dir.File("print.txt")));
  RunUntilKeysRunOut(app::UpdateForm, "7732\r184");
  EXPECT_EQ(TextAt(15, 14, 25), "CAS-Nummer ist fehlerhaft");
  EXPECT_EQ(AttrAt(10, 14), 0xF4);
  EXPECT_EQ(AttrAt(44, 14), 0xF4);
  platform::FlushKeys();

  // Esc on the names page after filling the master data prints nothing.
  RunToEnd(app::UpdateForm, "7732\r185" + std::string("C H4\r") + F(PgDn) + "Methan\x1B");
  EXPECT_FALSE(std::filesystem::exists(dir.File("print.txt")));
}

TEST_F(UpdateForm, EveryPageGoesOnUnlessLeftWithEscOrCtrlQ) {
  using platform::scan::PgUp;
  using platform::scan::Up;
  // Each page ended forwards, backwards out of its first field or with a
  // page key leads on to the next; the entries so far are printed.
  struct Case {
    const char* how;
    std::string page1, page2, page3;
  } goOn[] = {
      {"PgUp", "7732\r185", "C H4" + F(PgUp), "Methan" + F(PgUp)},
      {"back out of the first field", "7732\r185", "C H4" + F(Up), "Methan" + F(Up)},
      {"PgDn", "7732\r185", "C H4" + F(PgDn), "Methan" + F(PgDn)},
  };
  for (const Case& c : goOn) {
    std::filesystem::remove(dir.File("print.txt"));
    RunToEnd(app::UpdateForm, c.page1 + c.page2 + c.page3);
    std::string printed = Printed();
    EXPECT_NE(printed.find("     Summenformel : C H4 "), std::string::npos) << c.how;
    EXPECT_NE(printed.find("     1  Methan "), std::string::npos) << c.how;
  }
  std::filesystem::remove(dir.File("print.txt"));

  // Esc or ^Q on any page returns without printing.
  const std::vector<std::string> leave = {"77\x1b",
                                          "7732\r18\x11",
                                          "7732\r185C H4\x1b",
                                          "7732\r185C H4\x11",
                                          "7732\r185" + F(PgUp) + "Methan\x1b",
                                          "7732\r185" + F(PgUp) + "Methan\x11"};
  for (const std::string& keys : leave) {
    RunToEnd(app::UpdateForm, keys);
    EXPECT_FALSE(std::filesystem::exists(dir.File("print.txt"))) << keys;
    EXPECT_FALSE(ScreenShows("Formular wird ausgedruckt")) << keys;
  }
}

TEST_F(UpdateForm, HelpLineOfTheFieldBeingEntered) {
  RunUntilKeysRunOut(app::UpdateForm, "7732\r185" + std::string("\r\r"));
  EXPECT_EQ(TextAt(10, 23, 52), "       Schmelzpunkt in Grad Celsius eingeben        ");
  EXPECT_EQ(AttrAt(10, 23), 0x20);
  EXPECT_EQ(AttrAt(61, 23), 0x20);
  EXPECT_EQ(TextAt(1, 8, 20), "CAS-Nr :   7732-18-5");
  EXPECT_EQ(AttrAt(39, 3), 0x1C);  // NICHT, light red on blue
}

}  // namespace
}  // namespace app_test
