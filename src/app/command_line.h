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
  kCas,      // vorelis cas NUMBER...
  kName,     // vorelis name FRAGMENT [FRAGMENT [FRAGMENT]] [--reduced] [--fold]
  kFormula,  // vorelis formula FORMULA...
  kServe,    // vorelis serve [--listen ADDR:PORT] [--allow-origin ORIGIN]
  kUsageError,
};

enum class OutputFormat { kText, kCsv, kJson, kJsonLines };

// The columns a query can write, in their default order; kMatchedNames only
// for name.
enum class QueryField {
  kCas,
  kFormula,
  kMolarMass,
  kMeltingPoint,
  kBoilingPoint,
  kDensity,
  kVapourPressure,
  kOdourThreshold,
  kRemark,
  kPpmToMgM3,
  kMgM3ToPpm,
  kNames,
  kMatchedNames,
};
// The column names of CSV and the keys of JSON, in the order above.
inline constexpr const char* kQueryFieldNames[] = {
    "cas",          "formula",         "molar_mass",      "melting_point", "boiling_point",
    "density",      "vapour_pressure", "odour_threshold", "remark",        "ppm_to_mg_m3",
    "mg_m3_to_ppm", "names",           "matched_names"};
// The input an answer belongs to: the first column, before the chosen ones.
inline constexpr const char* kInputFieldName = "input";
// An argument that stands for the lines of standard input.
inline constexpr const char* kStandardInput = "-";

struct CommandLine {
  Command command = Command::kScreen;
  std::vector<std::string> arguments;  // the command's own arguments, as given
  std::string database;                // -d / --database, empty when not given
  OutputFormat format = OutputFormat::kText;
  int limit = 0;         // --limit: at most this many substances; 0 all
  bool reduced = false;  // --reduced: the reduced name search
  bool fold = false;     // --fold: ae, oe, ue and ss match the umlauts and sharp s
  bool header = true;    // CSV: a header row; --no-header leaves it out
  // --fields: the columns chosen, in their order; empty: all of them.
  std::vector<QueryField> fields;
  // serve: the address to listen on, as given (empty: kDefaultListen), and
  // the one origin whose pages may call the service from a browser (empty:
  // none).
  std::string listen;
  std::string allowOrigin;
  // serve: the seconds a client has to send a request, and the longest
  // pause in one (--timeout); the connections at most (--max-connections);
  // 0: the defaults.
  int timeout = 0;
  int maxConnections = 0;
  std::string error;  // what is wrong, for kUsageError
};

inline constexpr const char* kDefaultListen = "127.0.0.1:8437";

// The exit statuses of a query, as grep has them: something found, nothing
// found, and any trouble (wrong usage, settings, database, output).
inline constexpr int kFoundStatus = 0;
inline constexpr int kNothingFoundStatus = 1;
inline constexpr int kTroubleStatus = 2;
// Exit status of wrong usage, as the GNU tools have it.
inline constexpr int kUsageStatus = kTroubleStatus;

CommandLine ParseCommandLine(int argc, char** argv);
// The text of --help.
std::string HelpText();
// The short usage lines shown on standard error after a usage error.
std::string UsageText();
// The text of --version, and the version alone ("1.0").
std::string VersionText();
std::string ProgramVersion();

// Where the database is: the option, else VORELIS_DATABASE, else the
// settings key "database"; empty: the current directory.
std::string DatabaseDirectory(const CommandLine& line);

}  // namespace app
