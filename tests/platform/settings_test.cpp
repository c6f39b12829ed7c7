// The settings file as a user meets it: what it may be (a regular file of at
// most 64 KiB, with or without a byte-order mark), the printer forms it
// takes, and the files it refuses before the program starts.
#include "platform/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

class SettingsFile : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    char tmpl[] = "/tmp/vorelis-settings-XXXXXX";
    dir = mkdtemp(tmpl);
  }
  void TearDown() override {
    unsetenv("VORELIS_CONFIG");
    fs::remove_all(dir);
  }
  std::vector<std::string> Load(const fs::path& path) {
    setenv("VORELIS_CONFIG", path.c_str(), 1);
    return platform::LoadSettings();
  }
  fs::path Write(const std::string& text) {
    fs::path p = dir / "vorelis.conf";
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
};

TEST_F(SettingsFile, ByteOrderMarkBeforeTheFirstKey) {
  EXPECT_TRUE(Load(Write("\xEF\xBB\xBFuser = Erika\n")).empty());
  EXPECT_EQ(platform::state.settings.user, "Erika");
  // Only at the very start: elsewhere the bytes are part of the line.
  auto problems = Load(Write("user = A\n\xEF\xBB\xBFuser = B\n"));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].rfind((dir / "vorelis.conf").string() + ":2: unknown key", 0), 0u)
      << problems[0];
}

TEST_F(SettingsFile, PrinterForms) {
  struct Case {
    const char* value;
    const char* printer;  // nullptr: refused with the message below
    const char* problem;
  } cases[] = {
      {"lp", "lp", nullptr},
      {"lp -d labor", "lp -d labor", nullptr},
      {"lp   -d   labor", "lp -d labor", nullptr},
      {"lp -d labor b", nullptr, "printer: lp -d takes exactly one queue name"},
      {"lp -d", nullptr, "printer: lp -d takes exactly one queue name"},
      {"lp -d -o", nullptr, "printer: lp -d takes exactly one queue name"},
      {"lp -d ../x", nullptr, "printer: lp -d takes exactly one queue name"},
      {"file:/tmp/out", "file:/tmp/out", nullptr},
      {"file:", nullptr, "printer: file: needs a path (file:PATH)"},
      {"device:/dev/lp0", "device:/dev/lp0", nullptr},
      {"device:", nullptr, "printer: device: needs a path (device:PATH)"},
      {"lpr", nullptr, "printer: expected lp, lp -d QUEUE, device:PATH or file:PATH"},
      {"lp -x", nullptr, "printer: expected lp, lp -d QUEUE, device:PATH or file:PATH"},
  };
  for (const Case& c : cases) {
    auto problems = platform::ParseSettings(std::string("printer = ") + c.value + "\n", "c");
    if (c.printer) {
      EXPECT_TRUE(problems.empty()) << c.value;
      EXPECT_EQ(platform::state.settings.printer, c.printer) << c.value;
    } else {
      ASSERT_EQ(problems.size(), 1u) << c.value;
      EXPECT_EQ(problems[0], std::string("c:1: ") + c.problem) << c.value;
    }
    platform::state.settings = platform::Settings{};
  }
}

TEST_F(SettingsFile, DatabaseDirectoryKey) {
  EXPECT_TRUE(Load(Write("database = /srv/vorelis\n")).empty());
  EXPECT_EQ(platform::state.settings.database, "/srv/vorelis");
  auto problems = Load(Write("database =\n"));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find(":1: database: needs a directory"), std::string::npos);
}

TEST_F(SettingsFile, RelativePrinterPathNamesTheFileWhereTheProgramStarted) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_TRUE(Load(Write("printer = file:out/sheets.txt\n")).empty());
  EXPECT_EQ(platform::state.settings.printer, std::string("file:") + cwd + "/out/sheets.txt");
  EXPECT_TRUE(Load(Write("printer = device:/dev/lp0\n")).empty());
  EXPECT_EQ(platform::state.settings.printer, "device:/dev/lp0");
}

TEST_F(SettingsFile, FilesThatAreNoSettingsAreReportedNotRead) {
  fs::path fifo = dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::path big = dir / "big.conf";
  std::ofstream(big) << std::string(64 * 1024 + 1, '#');
  fs::path justFits = dir / "fits.conf";
  std::ofstream(justFits) << "user = X\n" << std::string(64 * 1024 - 9, '#');
  struct Case {
    fs::path path;
    const char* problem;  // nullptr: read
  } cases[] = {
      {"/dev/zero", "not a regular file"}, {fifo, "not a regular file"},
      {dir, "not a regular file"},         {dir / "missing.conf", "No such file or directory"},
      {big, "larger than 64 KiB"},         {justFits, nullptr},
  };
  for (const Case& c : cases) {
    auto problems = Load(c.path);
    if (!c.problem) {
      EXPECT_TRUE(problems.empty()) << c.path;
      EXPECT_EQ(platform::state.settings.user, "X");
      continue;
    }
    ASSERT_EQ(problems.size(), 1u) << c.path;
    EXPECT_EQ(problems[0].rfind(c.path.string() + ": cannot read the settings file: ", 0), 0u)
        << problems[0];
    EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
    EXPECT_EQ(platform::state.settings.path, "") << c.path;
  }
}

TEST_F(SettingsFile, MissingFileInTheUsualPlacesGivesTheDefaults) {
  unsetenv("VORELIS_CONFIG");
  setenv("XDG_CONFIG_HOME", (dir / "none").c_str(), 1);
  std::string savedHome = getenv("HOME") ? getenv("HOME") : "";
  setenv("HOME", (dir / "none").c_str(), 1);
  struct stat st;
  if (stat("/etc/vorelis.conf", &st) != 0) {
    EXPECT_TRUE(platform::LoadSettings().empty());
    EXPECT_EQ(platform::state.settings.printer, "lp");
  }
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
