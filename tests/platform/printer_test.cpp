#include "platform/printer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/cp437.h"
#include "platform/platform.h"
#include "platform/settings.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteScript(const fs::path& p, const std::string& body) {
  std::ofstream(p) << "#!/bin/sh\n" << body;
  fs::permissions(p, fs::perms::owner_all);
}

class Printer : public ::testing::Test {
 protected:
  fs::path dir;
  std::string savedPath;
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("vorelis-printer-" + std::to_string(getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    platform::state.settings = platform::Settings{};
    savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  }
  void TearDown() override {
    setenv("PATH", savedPath.c_str(), 1);
    fs::remove_all(dir);
  }
  // Puts fake lp/lpstat commands first on PATH.
  void FakeSpooler(bool accepting) {
    WriteScript(dir / "lp", "cat >> \"" + (dir / "spooled").string() + "\"\necho \"$@\" >> \"" +
                                (dir / "args").string() + "\"\n");
    // lpstat -d, or lpstat -a QUEUE -p QUEUE.
    WriteScript(dir / "lpstat",
                std::string("case \"$1\" in -d) echo 'system default destination: office';;\n") +
                    "-a) echo \"$2 " + (accepting ? "accepting" : "not accepting") +
                    " requests since today\"\n    echo \"printer $2 is idle.  enabled since "
                    "today\";;\nesac\n");
    setenv("PATH", (dir.string() + ":" + savedPath).c_str(), 1);
  }
};

TEST_F(Printer, SettingsFileKeysDefaultsAndMalformedLines) {
  auto problems = platform::ParseSettings(
      "# comment\nuser = Dr. Müller\nrecipient1=Zentrale Datenbank\n"
      "recipient3 = 12345 Köln\nprinter = file:/tmp/out\nprinter_encoding = utf-8\n"
      "nonsense\ncolour = red\nprinter = lpr\n",
      "vorelis.conf");
  EXPECT_EQ(platform::state.settings.user, cp437("Dr. Müller"));
  EXPECT_EQ(platform::state.settings.recipient[0], "Zentrale Datenbank");
  EXPECT_EQ(platform::state.settings.recipient[1], "");
  EXPECT_EQ(platform::state.settings.recipient[2], cp437("12345 Köln"));
  EXPECT_EQ(platform::state.settings.printer, "file:/tmp/out");
  EXPECT_EQ(platform::state.settings.printerEncoding, "utf-8");
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_EQ(problems[0].rfind("vorelis.conf:7: ", 0), 0u);
  EXPECT_EQ(problems[1].rfind("vorelis.conf:8: ", 0), 0u);
  EXPECT_EQ(problems[2].rfind("vorelis.conf:9: ", 0), 0u);

  problems = platform::ParseSettings("user = " + std::string(50, 'x') + "\n", "c");
  EXPECT_EQ(platform::state.settings.user.size(), 40u);
  EXPECT_EQ(problems.size(), 1u);
}

TEST_F(Printer, SettingsReportInvalidUtf8ApartFromMissingCharacters) {
  struct Case {
    std::string value;
    std::string kept;
    const char* report;
  };
  const Case cases[] = {
      {"a\xC0\xAF"
       "b",
       "ab", "c:1: user: not valid UTF-8"},
      {"x\xED\xA0\x80y", "xy", "c:1: user: not valid UTF-8"},
      {"M\xFCller", "Mller", "c:1: user: not valid UTF-8"},
      {"m\xC2\xB3", "m", "c:1: user: characters without a code-page-437 form"},
  };
  for (const Case& c : cases) {
    auto problems = platform::ParseSettings("user = " + c.value + "\n", "c");
    EXPECT_EQ(platform::state.settings.user, c.kept) << c.value;
    ASSERT_EQ(problems.size(), 1u) << c.value;
    EXPECT_EQ(problems[0].rfind(c.report, 0), 0u) << problems[0];
  }
}

TEST_F(Printer, SettingsPathFollowsTheEnvironment) {
  setenv("VORELIS_CONFIG", "/some/where.conf", 1);
  EXPECT_EQ(platform::SettingsPath(), "/some/where.conf");
  unsetenv("VORELIS_CONFIG");
  fs::create_directories(dir / "vorelis");
  std::ofstream(dir / "vorelis" / "vorelis.conf") << "user = X\n";
  setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  EXPECT_EQ(platform::SettingsPath(), (dir / "vorelis" / "vorelis.conf").string());
  EXPECT_TRUE(platform::LoadSettings().empty());
  EXPECT_EQ(platform::state.settings.user, "X");
  unsetenv("XDG_CONFIG_HOME");
}

TEST_F(Printer, TargetsAndTheirDefaultEncodings) {
  struct Case {
    const char* printer;
    const char* encoding;
    platform::PrinterKind kind;
    const char* queueOrPath;
    bool utf8;
  };
  const Case cases[] = {
      {"lp", "", platform::PrinterKind::Spooler, "", true},
      {"lp -d office", "cp437", platform::PrinterKind::Spooler, "office", false},
      {"device:/dev/usb/lp0", "", platform::PrinterKind::Device, "/dev/usb/lp0", false},
      {"file:/tmp/print.txt", "utf-8", platform::PrinterKind::File, "/tmp/print.txt", true},
  };
  for (const Case& c : cases) {
    platform::PrinterTarget t = platform::ParsePrinter(c.printer, c.encoding);
    EXPECT_EQ(t.kind, c.kind) << c.printer;
    EXPECT_EQ(t.kind == platform::PrinterKind::Spooler ? t.queue : t.path, c.queueOrPath);
    EXPECT_EQ(t.utf8, c.utf8) << c.printer;
  }
}

TEST_F(Printer, FilePrintoutsAppendInEitherEncoding) {
  fs::path out = dir / "sheet.txt";
  platform::state.settings.printer = "file:" + out.string();
  ASSERT_TRUE(platform::PrinterReady());
  ASSERT_EQ(platform::PrinterBegin(), 0);
  EXPECT_EQ(platform::PrinterWrite(cp437("Schmelzpunkt: 12°C\r\n")), 0);
  EXPECT_EQ(platform::PrinterWrite("\x0C\r\n"), 0);
  EXPECT_EQ(platform::PrinterEnd(), 0);
  platform::state.settings.printerEncoding = "utf-8";
  ASSERT_EQ(platform::PrinterBegin(), 0);
  EXPECT_EQ(platform::PrinterWrite(cp437("┌°┐\r\n")), 0);
  EXPECT_EQ(platform::PrinterEnd(), 0);
  EXPECT_EQ(ReadAll(out),
            "Schmelzpunkt: 12\xF8"
            "C\r\n\x0C\r\n┌°┐\r\n");
}

TEST_F(Printer, UnreachableTargetsAreNotReady) {
  platform::state.settings.printer = "file:" + (dir / "missing" / "x.txt").string();
  EXPECT_FALSE(platform::PrinterReady());
  platform::state.settings.printer = "device:" + (dir / "nodevice").string();
  EXPECT_FALSE(platform::PrinterReady());
  EXPECT_NE(platform::PrinterBegin(), 0);
}

// A file printer appends to the user's own file only: never through a link,
// and in a directory every user may write, not to a file someone else put
// there. A file of another user can only be made by root.
TEST_F(Printer, FilePrinterTakesNoLinkAndNoOtherUsersFileInASharedDirectory) {
  const fs::path shared = dir / "shared", victim = dir / "victim.txt";
  fs::create_directories(shared);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  std::ofstream(victim) << "kept";
  fs::create_symlink(victim, shared / "link.txt");
  fs::create_symlink(dir / "absent.txt", shared / "dangling.txt");
  std::ofstream(shared / "own.txt") << "own:";
  std::ofstream(shared / "foreign.txt") << "foreign";
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown((shared / "foreign.txt").c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod((shared / "foreign.txt").c_str(), 0666), 0);
  }
  struct Case {
    const char* name;
    bool taken;
  };
  std::vector<Case> cases = {
      {"link.txt", false}, {"dangling.txt", false}, {"own.txt", true}, {"new.txt", true}};
  if (root) cases.push_back({"foreign.txt", false});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path target = shared / c.name;
    const std::string before = fs::exists(target) ? ReadAll(target) : "";
    platform::state.settings.printer = "file:" + target.string();
    EXPECT_EQ(platform::PrinterReady(), c.taken);
    int code = platform::PrinterBegin();
    if (c.taken) {
      ASSERT_EQ(code, 0);
      EXPECT_EQ(platform::PrinterWrite("sheet"), 0);
      EXPECT_EQ(platform::PrinterEnd(), 0);
      EXPECT_EQ(ReadAll(target), before + "sheet");
    } else {
      EXPECT_EQ(code, 5);
      if (!fs::is_symlink(target)) {
        EXPECT_EQ(ReadAll(target), before);
      }
    }
  }
  EXPECT_EQ(ReadAll(victim), "kept");
  EXPECT_FALSE(fs::exists(dir / "absent.txt"));
}

TEST_F(Printer, DeviceWriteFailureReportsItsCode) {
  platform::state.settings.printer = "device:/dev/full";
  ASSERT_TRUE(platform::PrinterReady());
  ASSERT_EQ(platform::PrinterBegin(), 0);
  EXPECT_EQ(platform::PrinterWrite("line\r\n"), 101);
  platform::PrinterEnd();
}

TEST_F(Printer, SpoolerGetsOneJobWithoutAShell) {
  FakeSpooler(true);
  platform::ParseSettings("printer = lp -d office\n", "c");
  EXPECT_TRUE(platform::PrinterReady());
  ASSERT_EQ(platform::PrinterBegin(), 0);
  EXPECT_EQ(platform::PrinterWrite(cp437("Äther\r\n")), 0);
  EXPECT_EQ(platform::PrinterWrite("\x0C\r\n"), 0);
  EXPECT_FALSE(fs::exists(dir / "spooled"));  // handed over whole at the end
  EXPECT_EQ(platform::PrinterEnd(), 0);
  EXPECT_EQ(ReadAll(dir / "spooled"), "Äther\r\n\x0C\r\n");
  EXPECT_EQ(ReadAll(dir / "args"), "-s -d office\n");

  // The title names the job in the queue, in UTF-8.
  ASSERT_EQ(platform::PrinterBegin(cp437("VORELIS Korrektur/Ergänzung 64-17-5")), 0);
  EXPECT_EQ(platform::PrinterEnd(), 0);
  EXPECT_EQ(ReadAll(dir / "args"),
            "-s -d office\n-s -t VORELIS Korrektur/Ergänzung 64-17-5 -d office\n");

  // A queue name is handed to lp as one argument, never to a shell.
  platform::state.settings.printer = "lp -d office; touch " + (dir / "injected").string();
  ASSERT_EQ(platform::PrinterBegin(), 0);
  EXPECT_EQ(platform::PrinterEnd(), 0);
  EXPECT_FALSE(fs::exists(dir / "injected"));
}

TEST_F(Printer, SpoolerNotAcceptingIsNotReady) {
  FakeSpooler(false);
  platform::state.settings.printer = "lp";
  EXPECT_FALSE(platform::PrinterReady());
}

}  // namespace
