// The command line of vorelis: the screen program without arguments, or a
// query that writes the substances found to standard output. GNU style:
// options and arguments in any order, "--" ends the options.
#pragma once

#include <string>
#include <vector>

namespace app {

enum class Command {
  kScreen,   // no command: the full-screen program
  kHelp,     // --help
  kVersion,  // --version
  kCas,      // vorelis cas NUMBER
  kName,     // vorelis name FRAGMENT [FRAGMENT [FRAGMENT]] [--reduced]
  kFormula,  // vorelis formula FORMULA
  kUsageError,
};

enum class OutputFormat { kText, kCsv, kJson };

struct CommandLine {
  Command command = Command::kScreen;
  std::vector<std::string> arguments;  // the command's own arguments, as given
  std::string database;                // -d / --database, empty when not given
  OutputFormat format = OutputFormat::kText;
  int limit = 0;         // --limit: at most this many substances; 0 all
  bool reduced = false;  // --reduced: the reduced name search
  std::string error;     // what is wrong, for kUsageError
};

// Exit status of wrong usage, as the GNU tools have it.
inline constexpr int kUsageStatus = 2;

CommandLine ParseCommandLine(int argc, char** argv);
// The text of --help.
std::string HelpText();
// The short usage lines shown on standard error after a usage error.
std::string UsageText();
// The text of --version.
std::string VersionText();

// Where the database is: the option, else VORELIS_DATABASE, else the
// settings key "database"; empty: the current directory.
std::string DatabaseDirectory(const CommandLine& line);

}  // namespace app
