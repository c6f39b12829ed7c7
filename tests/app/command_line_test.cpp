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
#include "platform/platform.h"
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
       Command::kCas,
       {"64-17-5"},
       "db",
       OutputFormat::kJson,
       0,
       false},
      {{"formula", "--format", "csv", "C2H6O"},
       Command::kFormula,
       {"C2H6O"},
       "",
       OutputFormat::kCsv,
       0,
       false},
      {{"name", "eth", "--reduced", "an", "--limit=5"},
       Command::kName,
       {"eth", "an"},
       "",
       OutputFormat::kText,
       5,
       true},
      {{"name", "a", "b", "c", "--format=text"},
       Command::kName,
       {"a", "b", "c"},
       "",
       OutputFormat::kText,
       0,
       false},
      // After "--" a fragment may begin with a hyphen.
      {{"name", "--", "-ol"}, Command::kName, {"-ol"}, "", OutputFormat::kText, 0, false},
      {{"cas", "64-17-5", "-", "50-00-0", "--format=jsonl"},
       Command::kCas,
       {"64-17-5", "-", "50-00-0"},
       "",
       OutputFormat::kJsonLines,
       0,
       false},
      {{"formula", "C2H6O", "H2O"},
       Command::kFormula,
       {"C2H6O", "H2O"},
       "",
       OutputFormat::kText,
       0,
       false},
      {{"name", "-"}, Command::kName, {"-"}, "", OutputFormat::kText, 0, false},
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

TEST(CommandLine, FieldsHeaderAndFold) {
  using app::QueryField;
  struct Case {
    std::initializer_list<const char*> words;
    std::vector<QueryField> fields;
    bool header;
    bool fold;
  } cases[] = {
      {{"cas", "64-17-5"}, {}, true, false},
      {{"--fields=names,cas", "cas", "64-17-5"},
       {QueryField::kNames, QueryField::kCas},
       true,
       false},
      {{"--fields", "remark", "--format=csv", "--no-header", "formula", "H2O"},
       {QueryField::kRemark},
       false,
       false},
      {{"name", "--fold", "--fields=matched_names,mg_m3_to_ppm", "aethanol"},
       {QueryField::kMatchedNames, QueryField::kMgM3ToPpm},
       true,
       true},
  };
  for (const Case& c : cases) {
    app::CommandLine line = Parse(c.words);
    std::string shown;
    for (const char* w : c.words) shown += std::string(w) + " ";
    EXPECT_NE(line.command, app::Command::kUsageError) << shown << line.error;
    EXPECT_EQ(line.fields, c.fields) << shown;
    EXPECT_EQ(line.header, c.header) << shown;
    EXPECT_EQ(line.fold, c.fold) << shown;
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
      {{"cas"}, "cas takes at least one CAS number"},
      {{"formula"}, "formula takes at least one formula"},
      {{"name"}, "name takes one to three fragments"},
      {{"name", "a", "b", "c", "d"}, "name takes one to three fragments"},
      {{"name", "-", "a"}, "name takes '-' alone"},
      {{"--format=xml", "cas", "64-17-5"}, "unknown format 'xml'"},
      {{"--fields=cas,weight", "cas", "64-17-5"}, "unknown field 'weight' (cas, formula,"},
      {{"--fields=", "cas", "64-17-5"}, "unknown field ''"},
      {{"--fields=cas,,names", "cas", "64-17-5"}, "unknown field ''"},
      {{"--fields=cas,names,cas", "cas", "64-17-5"}, "field 'cas' given twice"},
      {{"--fields=matched_names", "cas", "64-17-5"}, "the field matched_names belongs to name"},
      {{"--no-header", "cas", "64-17-5"}, "--no-header belongs to --format=csv"},
      {{"--no-header", "--format=json", "cas", "64-17-5"}, "--no-header belongs to --format=csv"},
      {{"--fold", "cas", "64-17-5"}, "--limit, --reduced and --fold belong to name"},
      {{"--fold"}, "--format, --fields, --no-header, --limit, --reduced and --fold belong"},
      {{"--fields=cas"}, "--format, --fields, --no-header, --limit, --reduced and --fold belong"},
      {{"--limit=0", "name", "a"}, "the limit must be a positive number, not '0'"},
      {{"--limit=-3", "name", "a"}, "the limit must be a positive number, not '-3'"},
      {{"--limit=2x", "name", "a"}, "the limit must be a positive number, not '2x'"},
      {{"--limit=3", "cas", "64-17-5"}, "--limit, --reduced and --fold belong to name"},
      {{"--reduced", "formula", "C"}, "--limit, --reduced and --fold belong to name"},
      {{"--format=csv"}, "--format, --fields, --no-header, --limit, --reduced and --fold belong"},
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
    platform::state.settings.database = c.setting;
    EXPECT_EQ(app::DatabaseDirectory(line), c.directory) << c.option << "/" << c.setting;
  }
  unsetenv("VORELIS_DATABASE");
  platform::state.settings.database.clear();
}

TEST(CommandLine, HelpAndVersionNameTheProgram) {
  EXPECT_NE(app::HelpText().find("--database=DIR"), std::string::npos);
  EXPECT_NE(app::HelpText().find("The output is always UTF-8"), std::string::npos);
  EXPECT_EQ(app::HelpText().rfind(app::UsageText(), 0), 0u);
  EXPECT_EQ(app::VersionText().rfind("vorelis (VORELIS) ", 0), 0u);
}

}  // namespace
