#include "runtime/runtime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "platform/system.h"
#include "platform/video.h"
#include "runtime/errors.h"
#include "runtime/hooks.h"
#include "runtime/keys.h"
#include "runtime/language.h"
#include "support/layers.h"

namespace {

std::string RowText(int row1) {
  std::string s;
  for (int c = 0; c < 80; ++c)
    s += static_cast<char>(platform::VideoMemory()[((row1 - 1) * 80 + c) * 2]);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}
uint8_t AttrAt(int column1, int row1) {
  return platform::VideoMemory()[((row1 - 1) * 80 + column1 - 1) * 2 + 1];
}

class Runtime : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("COUNTRY");
    test_support::StartLayers(test_support::Layer::Runtime);
    for (int i = 0; i < platform::kVideoBytes; i += 2) {
      platform::VideoMemory()[i] = '.';
      platform::VideoMemory()[i + 1] = 0x07;
    }
  }
};

TEST_F(Runtime, MessageTableSharedEntriesRangesAndUnknownCodes) {
  struct Case {
    uint16_t code;
    std::string text;
  };
  const Case cases[] = {
      {2, "Datei nicht gefunden"},
      {7, "Unbekannter Fehler"},
      {12, cp437("Unzulässiger Dateizugriff ")},
      {14, cp437("Ungültiges Peripheriegerät")},
      {20, cp437("Ungültiges Peripheriegerät")},
      {18, cp437("Zu viele Dateien geöffnet")},
      {215, cp437("Keine Datenbank (bzw.kein Arbeitsbereich) geöffnet.")},
      {227, "Speichermediumplatz unzureichend "},
      {1004, "Speichermedium voll          "},
      {1202, "Semaphore Dateifehler"},
      {1203, "Netzwerkfehler"},
      {1250, "Netzwerkfehler"},
      {1299, "Netzwerkfehler"},
      {1300, "File format not supported"},
      {1301, "Unbekannter Fehler"},
      {0, "Unbekannter Fehler"},
      {65535, "Unbekannter Fehler"},
  };
  for (const Case& c : cases) EXPECT_EQ(runtime::ErrorMessage(c.code), c.text) << c.code;
}

TEST_F(Runtime, RaiseErrorWithoutHaltLeavesCodeAndText) {
  uint16_t code = runtime::WithoutHalt([] { runtime::RaiseError(214, "Datei [USE]"); });
  EXPECT_EQ(code, 214);
  EXPECT_EQ(runtime::state.errors.ErrorText, "Datei [USE]");
  EXPECT_TRUE(runtime::state.errors.HaltOnError);
  EXPECT_EQ(RowText(1), std::string(80, '.'));
}

TEST_F(Runtime, ErrorHaltWithoutErrorChangesNothing) {
  runtime::ErrorHalt();
  EXPECT_EQ(RowText(1), std::string(80, '.'));
  EXPECT_EQ(RowText(25), std::string(80, '.'));
}

TEST_F(Runtime, HaltScreenRowsColoursCursorAndExitCode) {
  int halted = -1;
  try {
    runtime::RaiseError(215, "[FIND]");
  } catch (const platform::ProgramHalted& h) {
    halted = h.code;
  }
  EXPECT_EQ(halted, 215);
  EXPECT_EQ(RowText(1), "");
  EXPECT_EQ(RowText(2), "Programmhalt.");
  EXPECT_EQ(RowText(3),
            cp437("Fehler Nr. 215 (Keine Datenbank (bzw.kein Arbeitsbereich) geöffnet.)"));
  EXPECT_EQ(RowText(4), "[FIND]");
  EXPECT_EQ(RowText(5), std::string(80, '-'));
  EXPECT_EQ(RowText(6), "");
  EXPECT_EQ(RowText(7), std::string(80, '.'));  // below the halt window nothing changes
  EXPECT_EQ(AttrAt(1, 2), 0x0E);
  EXPECT_EQ(AttrAt(80, 6), 0x0E);
  EXPECT_EQ(platform::state.video.cursorRow, 6);
  EXPECT_EQ(platform::state.video.cursorColumn, 0);
  EXPECT_TRUE(runtime::state.errors.ErrorText.empty());
}

TEST_F(Runtime, HaltScreenPadsCodesAndGrowsWithTextLines) {
  try {
    runtime::RaiseError(2, "eins\n\rzwei\n\rdrei");
  } catch (const platform::ProgramHalted& h) {
    EXPECT_EQ(h.code, 2);
  }
  EXPECT_EQ(RowText(3), "Fehler Nr.   2 (Datei nicht gefunden)");
  EXPECT_EQ(RowText(4), "eins");
  EXPECT_EQ(RowText(6), "drei");
  EXPECT_EQ(RowText(7), std::string(80, '-'));
  EXPECT_EQ(platform::state.video.cursorRow, 8);

  runtime::Start();
  try {
    runtime::RaiseError(1003, "");
  } catch (const platform::ProgramHalted& h) {
    EXPECT_EQ(h.code, 1003);
  }
  EXPECT_EQ(RowText(3), "Fehler Nr. 1003 (Unzul\x84ssige Memo Adresse)");
}

TEST_F(Runtime, HaltRunsExitHandlersInReverseOrder) {
  static std::string order;
  order.clear();
  platform::AddExitHandler([] { order += "a"; });
  platform::AddExitHandler([] { order += "b"; });
  EXPECT_THROW(runtime::RaiseError(220, "x"), platform::ProgramHalted);
  EXPECT_EQ(order, "ba");
}

TEST_F(Runtime, CountryFromVariableOverridesTheLocale) {
  struct Case {
    const char* country;
    uint8_t code;
    char decimal;
  };
  const Case cases[] = {{"049,437", 5, ','}, {"044", 2, '.'}, {"33", 4, ','},
                        {"39", 3, ','},      {"034", 6, ','}, {"1", 0, '.'},
                        {"31", 0, '.'},      {"abc", 0, '.'}, {" 0 4 9", 5, ','}};
  for (const Case& c : cases) {
    setenv("COUNTRY", c.country, 1);
    runtime::SetCountryFromDos();
    EXPECT_EQ(runtime::state.lang.Language, c.code) << c.country;
    EXPECT_EQ(runtime::state.lang.DateFormat, c.code) << c.country;
    EXPECT_EQ(runtime::state.lang.DecimalChar, c.decimal) << c.country;
    EXPECT_EQ(runtime::state.lang.ThousandsChar, c.decimal == ',' ? '.' : ',') << c.country;
  }
  unsetenv("COUNTRY");
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  runtime::SetCountryFromDos();
  EXPECT_EQ(runtime::state.lang.DateFormat, 5);
  setenv("LC_ALL", "C", 1);
  runtime::SetCountryFromDos();
  EXPECT_EQ(runtime::state.lang.DateFormat, 0);
  unsetenv("LC_ALL");
}

TEST_F(Runtime, DefaultExtAddsOnlyMissingExtensions) {
  EXPECT_EQ(runtime::DefaultExt("CHST", "DBF"), "CHST.DBF");
  EXPECT_EQ(runtime::DefaultExt("CHST.DAT", "DBF"), "CHST.DAT");
  EXPECT_EQ(runtime::DefaultExt("/tmp/a.b/chst", "IND"), "/tmp/a.b/chst.IND");
  // Paths as long as the system allows stay whole.
  const std::string deep = "/" + std::string(250, 'd') + "/" + std::string(250, 'e') + "/chst";
  EXPECT_EQ(runtime::DefaultExt(deep, "DBF"), deep + ".DBF");
  EXPECT_EQ(runtime::DefaultExt(deep + ".DAT", "DBF"), deep + ".DAT");
}

TEST_F(Runtime, StartEmptiesTablesAndSelectsAreaOne) {
  runtime::state.registry.CurrentArea = 7;
  runtime::state.registry.IndexLayerPresent = true;
  runtime::Start();
  EXPECT_EQ(runtime::state.registry.CurrentArea, 1);
  EXPECT_FALSE(runtime::state.registry.IndexLayerPresent);
  EXPECT_EQ(runtime::state.registry.index.IndexFirst, nullptr);
}

TEST_F(Runtime, GetKeyDeliversExtendedKeysInTwoReads) {
  platform::TypeKeys("a" + platform::ExtKey(platform::scan::F1));
  EXPECT_EQ(runtime::GetKey(), 'a');
  EXPECT_EQ(runtime::GetKey(), 0);
  EXPECT_EQ(runtime::GetKey(), platform::scan::F1);
  EXPECT_THROW(runtime::GetKey(), platform::KeyScriptEmpty);
}

TEST_F(Runtime, HelpKeysCallTheHelpProcedureOnlyInInputContexts) {
  static int calls = 0;
  calls = 0;
  runtime::state.keys.HelpOn = true;
  runtime::state.keys.HelpKeys[0] = platform::scan::F1;
  // Keys typed ahead of the help key are discarded; the help procedure's own
  // key (typed here) is what GetKey then returns.
  runtime::state.keys.HelpProc = [](uint8_t&) {
    ++calls;
    platform::TypeKeys("x");
  };
  runtime::state.keys.HelpContext = 3;
  platform::TypeKeys(platform::ExtKey(platform::scan::F1) + "yz");
  EXPECT_EQ(runtime::GetKey(), 'x');
  EXPECT_EQ(calls, 1);
  runtime::state.keys.HelpContext = 0;
  platform::TypeKeys(platform::ExtKey(platform::scan::F1));
  EXPECT_EQ(runtime::GetKey(), 0);
  EXPECT_EQ(runtime::GetKey(), platform::scan::F1);
  EXPECT_EQ(calls, 1);
}

}  // namespace
