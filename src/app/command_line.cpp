#include "app/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "platform/platform.h"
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

// The columns of --fields=cas,formula,...: known names, each once.
bool ParseFields(const std::string& text, std::vector<QueryField>& fields, std::string& error) {
  fields.clear();
  std::size_t from = 0;
  for (;;) {
    std::size_t comma = text.find(',', from);
    std::string name = text.substr(from, comma == std::string::npos ? comma : comma - from);
    std::size_t k = 0;
    while (k < std::size(kQueryFieldNames) && name != kQueryFieldNames[k]) ++k;
    if (k == std::size(kQueryFieldNames)) {
      error = "unknown field '" + name + "' (" + kQueryFieldNames[0];
      for (std::size_t j = 1; j < std::size(kQueryFieldNames); ++j)
        error += std::string(", ") + kQueryFieldNames[j];
      error += ")";
      return false;
    }
    auto field = static_cast<QueryField>(k);
    if (std::find(fields.begin(), fields.end(), field) != fields.end()) {
      error = "field '" + name + "' given twice";
      return false;
    }
    fields.push_back(field);
    if (comma == std::string::npos) return true;
    from = comma + 1;
  }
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
         "       vorelis [-d DIR] [OUTPUT OPTIONS] cas NUMBER...\n"
         "       vorelis [-d DIR] [OUTPUT OPTIONS] [--limit=N] [--reduced] [--fold]\n"
         "               name FRAGMENT...\n"
         "       vorelis [-d DIR] [OUTPUT OPTIONS] formula FORMULA...\n"
         "       vorelis [-d DIR] [SERVE OPTIONS] serve\n";
}

std::string HelpText() {
  return UsageText() +
         "Look up chemical substances by their trivial names, CAS numbers or molecular\n"
         "formulas. Without a command VORELIS starts its full-screen program; with one\n"
         "it writes the substances found to standard output and needs no terminal.\n"
         "\n"
         "Commands:\n"
         "  cas NUMBER...      the substances with these CAS numbers (64-17-5, 064-17-5\n"
         "                     and 64175 alike)\n"
         "  name FRAGMENT...   the substances with a trivial name holding up to three\n"
         "                     fragments (case ignored; a '#' at the end of a fragment\n"
         "                     makes it end a word)\n"
         "  formula FORMULA... the substances with these molecular formulas (C2H6O,\n"
         "                     OC2H6 and C2 H6 O alike)\n"
         "  serve              answer the queries over HTTP (see below)\n"
         "An argument '-' stands for the lines of standard input, one query a line\n"
         "(for name: the fragments of one query on a line, separated by blanks).\n"
         "Every answer carries its input. Arguments and input lines are taken in the\n"
         "encoding of the locale.\n"
         "\n"
         "Options:\n"
         "  -d, --database=DIR  the database directory (default: VORELIS_DATABASE, then\n"
         "                      the settings key 'database', then the current directory)\n"
         "      --help          display this help and exit\n"
         "      --version       output version information and exit\n"
         "\n"
         "Output options:\n"
         "      --format=FORMAT text (the default), csv, json or jsonl (one object a\n"
         "                      line)\n"
         "      --fields=LIST   the columns to write, in this order: a comma-separated\n"
         "                      list of cas, formula, molar_mass, melting_point,\n"
         "                      boiling_point, density, vapour_pressure, odour_threshold,\n"
         "                      remark, ppm_to_mg_m3, mg_m3_to_ppm, names and (name\n"
         "                      only) matched_names\n"
         "      --no-header     csv: no header row\n"
         "\n"
         "Options of name:\n"
         "      --limit=N       at most N substances for each query\n"
         "      --reduced       compare letters and blanks only\n"
         "      --fold          ae, oe, ue and ss also match the umlauts and the sharp s\n"
         "                      and the other way round, case ignored\n"
         "\n"
         "Options of serve:\n"
         "      --listen=ADDR:PORT  the address to answer on (default 127.0.0.1:8437;\n"
         "                      [::1]:8437 for IPv6, port 0 for any free one)\n"
         "      --allow-origin=ORIGIN  the one origin (https://lims.example) whose\n"
         "                      pages may call the service from a browser\n"
         "      --timeout=SECONDS  the time a client has to send a request, and the\n"
         "                      longest pause in a connection (default 10)\n"
         "      --max-connections=N  connections at once (default 16384, fewer where\n"
         "                      the limit of open files is lower)\n"
         "serve answers GET /api/cas/NUMBER, /api/name?q=FRAGMENT (up to three q,\n"
         "with reduced=1, fold=1, limit=N), /api/formula/FORMULA and /api/info in\n"
         "JSON, or with format=csv, text or jsonl as the queries; /api describes them.\n"
         "It names its address on standard error, logs each request there, needs no\n"
         "terminal and ends on SIGTERM or SIGINT once the requests begun are answered.\n"
         "\n"
         "The output is always UTF-8, whatever the locale.\n"
         "\n"
         "Exit status: 0 when substances were found, 1 when none were, 2 on any\n"
         "trouble: wrong usage (a wrong check digit included), settings the query\n"
         "cannot go on with, a database that is missing, damaged or unusable, output\n"
         "that cannot be written. See vorelis(1).\n";
}

std::string ProgramVersion() {
  return VORELIS_VERSION;
}

std::string VersionText() {
  return std::string(kProgram) + " (VORELIS) " + ProgramVersion() + "\n";
}

CommandLine ParseCommandLine(int argc, char** argv) {
  CommandLine line;
  enum {
    kHelpOption = 256,
    kVersionOption,
    kFormatOption,
    kLimitOption,
    kReducedOption,
    kFieldsOption,
    kNoHeaderOption,
    kFoldOption,
    kListenOption,
    kAllowOriginOption,
    kTimeoutOption,
    kMaxConnectionsOption
  };
  const option longopts[] = {{"database", required_argument, nullptr, 'd'},
                             {"format", required_argument, nullptr, kFormatOption},
                             {"limit", required_argument, nullptr, kLimitOption},
                             {"reduced", no_argument, nullptr, kReducedOption},
                             {"fields", required_argument, nullptr, kFieldsOption},
                             {"no-header", no_argument, nullptr, kNoHeaderOption},
                             {"fold", no_argument, nullptr, kFoldOption},
                             {"listen", required_argument, nullptr, kListenOption},
                             {"allow-origin", required_argument, nullptr, kAllowOriginOption},
                             {"timeout", required_argument, nullptr, kTimeoutOption},
                             {"max-connections", required_argument, nullptr, kMaxConnectionsOption},
                             {"help", no_argument, nullptr, kHelpOption},
                             {"version", no_argument, nullptr, kVersionOption},
                             {nullptr, 0, nullptr, 0}};
  bool formatGiven = false, limitGiven = false, help = false, version = false;
  bool outputGiven = false;  // --fields or --no-header
  bool serveGiven = false;   // an option of serve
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
        } else if (f == "jsonl") {
          line.format = OutputFormat::kJsonLines;
        } else {
          return Wrong("unknown format '" + f + "' (text, csv, json or jsonl)");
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
      case kFieldsOption: {
        std::string error;
        if (!ParseFields(optarg, line.fields, error)) return Wrong(error);
        outputGiven = true;
        break;
      }
      case kNoHeaderOption:
        line.header = false;
        outputGiven = true;
        break;
      case kFoldOption:
        line.fold = true;
        break;
      case kListenOption:
        if (*optarg == '\0') return Wrong("the address to listen on is empty");
        line.listen = optarg;
        serveGiven = true;
        break;
      case kAllowOriginOption:
        if (*optarg == '\0') return Wrong("the origin is empty");
        line.allowOrigin = optarg;
        serveGiven = true;
        break;
      case kTimeoutOption:
        if (!ParseLimit(optarg, line.timeout))
          return Wrong(std::string("the timeout must be a positive number of seconds, not '") +
                       optarg + "'");
        serveGiven = true;
        break;
      case kMaxConnectionsOption:
        if (!ParseLimit(optarg, line.maxConnections))
          return Wrong(std::string("the connections must be a positive number, not '") + optarg +
                       "'");
        serveGiven = true;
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
  bool nameOptions = limitGiven || line.reduced || line.fold;
  if (words.empty()) {
    if (serveGiven)
      return Wrong("--listen, --allow-origin, --timeout and --max-connections belong to serve");
    if (formatGiven || outputGiven || nameOptions)
      return Wrong(
          "--format, --fields, --no-header, --limit, --reduced and --fold belong to a "
          "query (cas, name or formula)");
    return line;
  }
  std::string command = words[0];
  line.arguments.assign(words.begin() + 1, words.end());
  std::size_t count = line.arguments.size();
  if (command == "serve") {
    line.command = Command::kServe;
    if (count != 0) return Wrong("serve takes no arguments");
    // The format and the name options of the service come with each request.
    if (formatGiven || outputGiven || nameOptions)
      return Wrong(
          "--format, --fields, --no-header, --limit, --reduced and --fold belong to a "
          "query (cas, name or formula)");
    if (line.listen.empty()) line.listen = kDefaultListen;
    return line;
  }
  if (serveGiven)
    return Wrong("--listen, --allow-origin, --timeout and --max-connections belong to serve");
  if (command == "cas" || command == "formula") {
    line.command = command == "cas" ? Command::kCas : Command::kFormula;
    if (count == 0)
      return Wrong(command + " takes at least one " +
                   (command == "cas" ? "CAS number" : "formula"));
    if (nameOptions) return Wrong("--limit, --reduced and --fold belong to name");
  } else if (command == "name") {
    line.command = Command::kName;
    if (count < 1 || count > 3) return Wrong("name takes one to three fragments, or '-'");
    if (count > 1 && std::find(line.arguments.begin(), line.arguments.end(), kStandardInput) !=
                         line.arguments.end())
      return Wrong("name takes '-' alone: the fragments of each query on one line");
  } else {
    return Wrong("unknown command '" + command + "' (cas, name, formula or serve)");
  }
  if (!line.header && line.format != OutputFormat::kCsv)
    return Wrong("--no-header belongs to --format=csv");
  if (line.command != Command::kName && std::find(line.fields.begin(), line.fields.end(),
                                                  QueryField::kMatchedNames) != line.fields.end())
    return Wrong("the field matched_names belongs to name");
  return line;
}

std::string DatabaseDirectory(const CommandLine& line) {
  if (!line.database.empty()) return line.database;
  if (const char* e = std::getenv("VORELIS_DATABASE"); e && *e) return e;
  return platform::state.settings.database;
}

}  // namespace app
