// The command line: the screen program, --help and --version, the database
// options and their order of precedence, the three queries with their
// options, and wrong usage; the CAS number and formula as typed for a query.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/query.h"
#include "platform/settings.h"

namespace {

app::CommandLine Parse(std::initializer_list<const char*> words) {
  std::vector<std::string> storage = {"vorelis"};
  for (const char* w : words) storage.push_back(w);
  std::vector<char*> argv;
  for (std::string& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  return app::ParseCommandLine(static_cast<int>(storage.size()), argv.data());
}

TEST(CommandLine, CommandsOptionsAndArguments) {
  using app::Command;
  using app::OutputFormat;
  struct Case {
    std::initializer_list<const char*> words;
    Command command;
    std::vector<std::string> arguments;
    std::string database;
    OutputFormat format;
    int limit;
    bool reduced;
  } cases[] = {
      {{}, Command::kScreen, {}, "", OutputFormat::kText, 0, false},
      {{"-d", "/srv/db"}, Command::kScreen, {}, "/srv/db", OutputFormat::kText, 0, false},
      {{"-d/srv/db"}, Command::kScreen, {}, "/srv/db", OutputFormat::kText, 0, false},
      {{"--database=/a b"}, Command::kScreen, {}, "/a b", OutputFormat::kText, 0, false},
      {{"--database", "x"}, Command::kScreen, {}, "x", OutputFormat::kText, 0, false},
      {{"--help"}, Command::kHelp, {}, "", OutputFormat::kText, 0, false},
      {{"cas", "--help"}, Command::kHelp, {}, "", OutputFormat::kText, 0, false},
      {{"--version"}, Command::kVersion, {}, "", OutputFormat::kText, 0, false},
      {{"cas", "64-17-5"}, Command::kCas, {"64-17-5"}, "", OutputFormat::kText, 0, false},
      {{"--format=json", "cas", "64-17-5", "-d", "db"},
       Command::kCas, {"64-17-5"}, "db", OutputFormat::kJson, 0, false},
      {{"formula", "--format", "csv", "C2H6O"},
       Command::kFormula, {"C2H6O"}, "", OutputFormat::kCsv, 0, false},
      {{"name", "eth", "--reduced", "an", "--limit=5"},
       Command::kName, {"eth", "an"}, "", OutputFormat::kText, 5, true},
      {{"name", "a", "b", "c", "--format=text"},
       Command::kName, {"a", "b", "c"}, "", OutputFormat::kText, 0, false},
      // After "--" a fragment may begin with a hyphen.
      {{"name", "--", "-ol"}, Command::kName, {"-ol"}, "", OutputFormat::kText, 0, false},
  };
  for (const Case& c : cases) {
    app::CommandLine line = Parse(c.words);
    std::string shown;
    for (const char* w : c.words) shown += std::string(w) + " ";
    EXPECT_EQ(line.command, c.command) << shown << line.error;
    EXPECT_EQ(line.arguments, c.arguments) << shown;
    EXPECT_EQ(line.database, c.database) << shown;
    EXPECT_EQ(line.format, c.format) << shown;
    EXPECT_EQ(line.limit, c.limit) << shown;
    EXPECT_EQ(line.reduced, c.reduced) << shown;
  }
}

TEST(CommandLine, WrongUsageIsReportedWithWhatIsWrong) {
  struct Case {
    std::initializer_list<const char*> words;
    const char* message;
  } cases[] = {
      {{"--bogus"}, "unrecognized option '--bogus'"},
      {{"-x"}, "invalid option -- 'x'"},
      {{"-d"}, "option '-d' requires an argument"},
      {{"--database"}, "option '--database' requires an argument"},
      {{"--help=yes"}, "option '--help' doesn't allow an argument"},
      {{"-d", ""}, "the database directory name is empty"},
      {{"search", "x"}, "unknown command 'search'"},
      {{"cas"}, "cas takes one CAS number"},
      {{"cas", "1-11-1", "2-22-2"}, "cas takes one CAS number, not 2"},
      {{"formula"}, "formula takes one formula"},
      {{"name"}, "name takes one to three fragments"},
      {{"name", "a", "b", "c", "d"}, "name takes one to three fragments"},
      {{"--format=xml", "cas", "64-17-5"}, "unknown format 'xml'"},
      {{"--limit=0", "name", "a"}, "the limit must be a positive number, not '0'"},
      {{"--limit=-3", "name", "a"}, "the limit must be a positive number, not '-3'"},
      {{"--limit=2x", "name", "a"}, "the limit must be a positive number, not '2x'"},
      {{"--limit=3", "cas", "64-17-5"}, "--limit and --reduced belong to name"},
      {{"--reduced", "formula", "C"}, "--limit and --reduced belong to name"},
      {{"--format=csv"}, "--format, --limit and --reduced belong to a query"},
  };
  for (const Case& c : cases) {
    app::CommandLine line = Parse(c.words);
    std::string shown;
    for (const char* w : c.words) shown += std::string(w) + " ";
    EXPECT_EQ(line.command, app::Command::kUsageError) << shown;
    EXPECT_EQ(line.error.rfind(c.message, 0), 0u) << shown << "-> " << line.error;
  }
}

TEST(CommandLine, OptionOverEnvironmentOverSettingOverCurrentDirectory) {
  struct Case {
    const char* option;
    const char* environment;  // nullptr: unset
    const char* setting;
    const char* directory;
  } cases[] = {
      {"opt", "env", "set", "opt"}, {"", "env", "set", "env"}, {"", "", "set", "set"},
      {"", nullptr, "set", "set"},  {"", nullptr, "", ""},
  };
  for (const Case& c : cases) {
    app::CommandLine line;
    line.database = c.option;
    if (c.environment) {
      setenv("VORELIS_DATABASE", c.environment, 1);
    } else {
      unsetenv("VORELIS_DATABASE");
    }
    platform::settings.database = c.setting;
    EXPECT_EQ(app::DatabaseDirectory(line), c.directory) << c.option << "/" << c.setting;
  }
  unsetenv("VORELIS_DATABASE");
  platform::settings.database.clear();
}

TEST(CommandLine, HelpAndVersionNameTheProgram) {
  EXPECT_NE(app::HelpText().find("--database=DIR"), std::string::npos);
  EXPECT_EQ(app::HelpText().rfind(app::UsageText(), 0), 0u);
  EXPECT_EQ(app::VersionText().rfind("vorelis (VORELIS) ", 0), 0u);
}

}  // namespace
