// A soak of the whole program on the test console: 20,000 random keys (the
// same for every run) through the menu, the three searches, the result
// screens, the update form and the information pages, with the printer a
// file. Every time the menu is back, the window stack is empty and the GET
// levels are where they started; the program ends through F7 with status 0
// and the exit chain closes every file. Run under the sanitizers, any report
// of theirs is a failure as well.
#include <array>
#include <cstdlib>
#include <random>

#include "app/menu.h"
#include "app/startup.h"
#include "forms/forms.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "platform/settings.h"
#include "reliability/reliability_fixture.h"
#include "runtime/runtime.h"
#include "windows/windows.h"

namespace reliability {
namespace {

namespace scan = platform::scan;

// The same keys on every run; VORELIS_SOAK_SEED and VORELIS_SOAK_KEYS choose
// other ones for a longer look by hand.
int RandomKeys() {
  const char* keys = std::getenv("VORELIS_SOAK_KEYS");
  return keys ? std::atoi(keys) : 20000;
}
uint32_t Seed() {
  const char* seed = std::getenv("VORELIS_SOAK_SEED");
  return seed ? uint32_t(std::strtoul(seed, nullptr, 10)) : 20261222u;
}
constexpr int kDrainLimit = 2000;  // keys to find the way back to the menu

std::string Ext(uint8_t code) {
  return platform::ExtKey(code);
}

// What a person at this program would type: function and cursor keys, form
// keys, letters and digits, and now and then a whole entry that finds
// something in the demo database.
struct KeyMaker {
  std::mt19937 random{Seed()};
  std::string pending;  // the rest of an entry being typed, one key at a time

  uint32_t Below(uint32_t n) { return random() % n; }

  std::string Next() {
    if (pending.empty()) pending = Choose();
    std::size_t n = pending[0] == '\0' ? 2 : 1;
    std::string key = pending.substr(0, n);
    pending.erase(0, n);
    return key;
  }

  std::string Choose() {
    static const std::array<uint8_t, 26> kExtended = {
        scan::F1,      scan::F2,    scan::F3,       scan::F4,       scan::F5,        scan::F6,
        scan::F7,      scan::F8,    scan::F9,       scan::F10,      scan::Up,        scan::Down,
        scan::Left,    scan::Right, scan::Home,     scan::End,      scan::PgUp,      scan::PgDn,
        scan::Ins,     scan::Del,   scan::ShiftTab, scan::CtrlLeft, scan::CtrlRight, scan::CtrlHome,
        scan::CtrlEnd, 0x3B};
    static const std::array<const char*, 12> kEntries = {
        "64\r175\r", "67\r641\r",    "7732\r185\r", "64\r176\r", "eth\r\r\r\r", "ethanol\r\r\r\rJ",
        "acet\rN",   "ol\ran\r\r\r", "C2 H6 O\r",   "C3 H6 O\r", "C H Cl3\r",   "xyz\r"};
    switch (Below(10)) {
      case 0:
      case 1:
      case 2:
        return Ext(kExtended[Below(kExtended.size())]);
      case 3:
        return std::string(kEntries[Below(kEntries.size())]);
      case 4:
        return std::string(1, "\r\x1B\x08\x09 JNjn"[Below(10)]);
      case 5:
        return std::string(1, char(1 + Below(26)));  // Ctrl letters, ^Q ^W ^Y among them
      case 6:
        return std::string(1, char('0' + Below(10)));
      case 7:
        return std::string(1, "\x84\x94\x81\xE1\x8E\x99\x9A-.,"[Below(10)]);  // umlauts, ß
      default:
        return std::string(1, char('a' + Below(26)));
    }
  }
};

// The soak's course, seen from the feeder that hands over the keys.
struct Soak {
  KeyMaker maker;
  int keys = RandomKeys();
  int typed = 0;
  int drained = 0;
  bool ending = false;
  int menuVisits = 0;
  std::array<int, 7> started{};  // F1-F6 given at the menu
  std::string unbalanced;        // the first return to the menu that was not
  int initialGetLevel = 0;
  int namesShown = 0, masterDataShown = 0;  // keys read on the result screens
};
Soak* soak = nullptr;

bool Shows(const std::string& text) {
  for (int row = 1; row <= platform::kScreenRows; ++row) {
    if (ScreenLine(row).find(text) != std::string::npos) return true;
  }
  return false;
}

bool AtMenu() {
  return Shows("V O R E L I S \xB3  V 1.0") && Shows("F7    E N D E");
}

bool Feed() {
  Soak& s = *soak;
  if (s.ending) return false;
  const bool menu = AtMenu();
  if (menu) {
    ++s.menuVisits;
    if (s.unbalanced.empty() &&
        (windows::WindowDepth() != 0 || forms::state.GetLevel != s.initialGetLevel)) {
      s.unbalanced = "after " + std::to_string(s.typed) + " keys: window depth " +
                     std::to_string(windows::WindowDepth()) + ", GET level " +
                     std::to_string(forms::state.GetLevel);
    }
  }
  if (Shows("VORELIS -  Recherche")) ++s.namesShown;
  if (Shows("VORELIS - Stammdaten")) ++s.masterDataShown;
  if (s.typed < s.keys) {
    // At the menu most keys do nothing: a function key more often than not.
    std::string key =
        menu && s.maker.Below(3) != 0 ? Ext(uint8_t(scan::F1 + s.maker.Below(6))) : s.maker.Next();
    // F7 at the menu ends the program; the soak goes on instead.
    if (menu && key == Ext(scan::F7)) key = Ext(scan::F10);
    if (menu && key[0] == '\0' && key[1] >= scan::F1 && key[1] <= scan::F6) {
      ++s.started[key[1] - scan::F1 + 1];
    }
    ++s.typed;
    platform::TypeKeys(key);
    return true;
  }
  if (menu) {
    s.ending = true;
    platform::TypeKeys(Ext(scan::F7));
    return true;
  }
  // Back to the menu: Esc leaves forms, questions and prompts, F1 the result
  // screens.
  if (++s.drained > kDrainLimit) return false;
  platform::TypeKeys(s.drained % 2 ? std::string("\x1B") : Ext(scan::F1));
  return true;
}

std::string Screen() {
  std::string text;
  for (int row = 1; row <= platform::kScreenRows; ++row) text += ScreenLine(row) + "\n";
  return text;
}

class SoakTest : public ReliabilityTest {
 protected:
  void SetUp() override {
    ReliabilityTest::SetUp();
    const std::string import = std::string(VORELIS_BINARY_DIR) + "/tools/vorelis-import";
    const std::string demo = std::string(VORELIS_SOURCE_DIR) + "/demo/";
    const std::string command = "'" + import + "' --dir '" + cwd + "' '" + demo +
                                "substances.csv' '" + demo + "names.csv' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    savedSettings = platform::state.settings;
    platform::state.settings.user = "Soak";
    platform::state.settings.printer = "file:" + Full("printer.txt");
    platform::state.settings.printerEncoding = "cp437";
  }
  void TearDown() override {
    platform::SetKeyFeeder(nullptr);
    platform::FlushKeys();
    platform::state.settings = savedSettings;
    soak = nullptr;
    ReliabilityTest::TearDown();
  }
  platform::Settings savedSettings;
};

TEST_F(SoakTest, RandomKeysThroughEveryScreenKeepTheProgramSound) {
  Soak s;
  soak = &s;
  const int descriptors = OpenDescriptors();
  runtime::state.errors.HaltOnError = true;  // as the program runs: every error halts
  platform::ClearExitHandlers();
  app::StartLayers();
  app::StartApplication();
  s.initialGetLevel = forms::state.GetLevel;
  platform::SetKeyFeeder(Feed);
  int status = -1;
  try {
    app::MainMenu();
  } catch (const platform::ProgramHalted& halted) {
    status = halted.code;
  } catch (const platform::KeyScriptEmpty&) {
    ADD_FAILURE() << "no way back to the menu after " << s.typed << " keys:\n" << Screen();
  }
  EXPECT_EQ(status, 0) << Screen();
  EXPECT_TRUE(s.ending);
  EXPECT_EQ(s.typed, s.keys);
  EXPECT_EQ(s.unbalanced, "");
  // The soak went everywhere: every function was started from the menu.
  for (int f = 1; f <= 6; ++f) EXPECT_GT(s.started[f], 0) << "F" << f;
  EXPECT_GT(s.menuVisits, 1000);
  // The searches found substances, whose screens and printed sheets were seen.
  EXPECT_GT(s.namesShown, 100);
  EXPECT_GT(s.masterDataShown, 10);
  EXPECT_GT(Bytes("printer.txt").size(), 0u);
  // The exit chain closed the data and index files (and the printer file).
  EXPECT_EQ(OpenDescriptors(), descriptors);
  EXPECT_EQ(Files().count("843~~567.$$$"), 0u);
  EXPECT_EQ(Files().count("CHST.IND") + Files().count("CHTR.IND"), 2u);
  std::printf(
      "soak: %d keys, %d at the menu, %d to drain; F1-F6 started %d %d %d %d %d %d; "
      "keys on names %d, on master data %d; %zu bytes printed\n",
      s.typed, s.menuVisits, s.drained, s.started[1], s.started[2], s.started[3], s.started[4],
      s.started[5], s.started[6], s.namesShown, s.masterDataShown, Bytes("printer.txt").size());
}

}  // namespace
}  // namespace reliability
