#include "app/command_line.h"

#include <getopt.h>

#include <cstdlib>

#include "platform/settings.h"

namespace app {

namespace {

constexpr const char* kProgram = "vorelis";

CommandLine Wrong(std::string message) {
  CommandLine line;
  line.command = Command::kUsageError;
  line.error = std::move(message);
  return line;
}

bool ParseLimit(const std::string& text, int& limit) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  limit = std::atoi(text.c_str());
  return limit > 0;
}

}  // namespace

std::string UsageText() {
  return "Usage: vorelis [-d DIR]\n"
         "       vorelis [-d DIR] [--format=FORMAT] cas NUMBER\n"
         "       vorelis [-d DIR] [--format=FORMAT] [--limit=N] [--reduced] name FRAGMENT...\n"
         "       vorelis [-d DIR] [--format=FORMAT] formula FORMULA\n";
}

std::string HelpText() {
  return UsageText() +
         "Look up chemical substances by their trivial names, CAS numbers or molecular\n"
         "formulas. Without a command VORELIS starts its full-screen program; with one\n"
         "it writes the substances found to standard output and needs no terminal.\n"
         "\n"
         "Commands:\n"
         "  cas NUMBER         the substance with this CAS number (like 64-17-5)\n"
         "  name FRAGMENT...   the substances with a trivial name holding up to three\n"
         "                     fragments (case ignored; a '#' at the end of a fragment\n"
         "                     makes it end a word)\n"
         "  formula FORMULA    the substances with this molecular formula (C2H6O,\n"
         "                     OC2H6 and C2 H6 O alike)\n"
         "\n"
         "Options:\n"
         "  -d, --database=DIR  the database directory (default: VORELIS_DATABASE, then\n"
         "                      the settings key 'database', then the current directory)\n"
         "      --format=FORMAT text (the default), csv or json\n"
         "      --limit=N       name: at most N substances\n"
         "      --reduced       name: compare letters and blanks only\n"
         "      --help          display this help and exit\n"
         "      --version       output version information and exit\n"
         "\n"
         "Exit status: 0 when substances were found, 1 when none were, 2 on wrong\n"
         "usage (a wrong check digit included), otherwise the error code of the\n"
         "database error. See vorelis(1).\n";
}

std::string VersionText() {
  return std::string(kProgram) + " (VORELIS) " + VORELIS_VERSION + "\n";
}

CommandLine ParseCommandLine(int argc, char** argv) {
  CommandLine line;
  enum { kHelpOption = 256, kVersionOption, kFormatOption, kLimitOption, kReducedOption };
  const option longopts[] = {{"database", required_argument, nullptr, 'd'},
                             {"format", required_argument, nullptr, kFormatOption},
                             {"limit", required_argument, nullptr, kLimitOption},
                             {"reduced", no_argument, nullptr, kReducedOption},
                             {"help", no_argument, nullptr, kHelpOption},
                             {"version", no_argument, nullptr, kVersionOption},
                             {nullptr, 0, nullptr, 0}};
  bool formatGiven = false, limitGiven = false, help = false, version = false;
  // The messages name the program, not the path it was started by.
  opterr = 0;
  optind = 0;  // a fresh scan each time
  for (int c; (c = getopt_long(argc, argv, ":d:", longopts, nullptr)) != -1;) {
    std::string given = argv[optind - 1];
    bool longOption = given.rfind("--", 0) == 0;
    switch (c) {
      case 'd':
        if (*optarg == '\0') return Wrong("the database directory name is empty");
        line.database = optarg;
        break;
      case kFormatOption: {
        std::string f = optarg;
        if (f == "text") {
          line.format = OutputFormat::kText;
        } else if (f == "csv") {
          line.format = OutputFormat::kCsv;
        } else if (f == "json") {
          line.format = OutputFormat::kJson;
        } else {
          return Wrong("unknown format '" + f + "' (text, csv or json)");
        }
        formatGiven = true;
        break;
      }
      case kLimitOption:
        if (!ParseLimit(optarg, line.limit))
          return Wrong(std::string("the limit must be a positive number, not '") + optarg + "'");
        limitGiven = true;
        break;
      case kReducedOption:
        line.reduced = true;
        break;
      case kHelpOption:
        help = true;
        break;
      case kVersionOption:
        version = true;
        break;
      case ':':
        return Wrong("option '" + (longOption ? given : std::string("-") + char(optopt)) +
                     "' requires an argument");
      default:
        if (!longOption) return Wrong(std::string("invalid option -- '") + char(optopt) + "'");
        if (optopt != 0)  // a known long option given an argument it does not take
          return Wrong("option '" + given.substr(0, given.find('=')) +
                       "' doesn't allow an argument");
        return Wrong("unrecognized option '" + given + "'");
    }
  }
  if (help) {
    line.command = Command::kHelp;
    return line;
  }
  if (version) {
    line.command = Command::kVersion;
    return line;
  }
  std::vector<std::string> words(argv + optind, argv + argc);
  if (words.empty()) {
    if (formatGiven || limitGiven || line.reduced)
      return Wrong("--format, --limit and --reduced belong to a query (cas, name or formula)");
    return line;
  }
  std::string command = words[0];
  line.arguments.assign(words.begin() + 1, words.end());
  std::size_t count = line.arguments.size();
  if (command == "cas" || command == "formula") {
    line.command = command == "cas" ? Command::kCas : Command::kFormula;
    if (count != 1)
      return Wrong(command + " takes one " + (command == "cas" ? "CAS number" : "formula") +
                   (count == 0 ? "" : ", not " + std::to_string(count)));
    if (limitGiven || line.reduced) return Wrong("--limit and --reduced belong to name");
  } else if (command == "name") {
    line.command = Command::kName;
    if (count < 1 || count > 3) return Wrong("name takes one to three fragments");
  } else {
    return Wrong("unknown command '" + command + "' (cas, name or formula)");
  }
  return line;
}

std::string DatabaseDirectory(const CommandLine& line) {
  if (!line.database.empty()) return line.database;
  if (const char* e = std::getenv("VORELIS_DATABASE"); e && *e) return e;
  return platform::settings.database;
}

}  // namespace app
