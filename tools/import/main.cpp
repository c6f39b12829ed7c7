// vorelis-import [--dir DIR] SUBSTANCES.csv NAMES.csv
#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "import.h"
#include "platform/system.h"

namespace {

constexpr const char* kProgram = "vorelis-import";
constexpr int kExitBadInput = 1, kExitUsage = 2;
constexpr std::size_t kMaxProblemsShown = 50;

void Usage() {
  std::printf(
      "Usage: %s [OPTION]... SUBSTANCES.csv NAMES.csv\n"
      "Build the VORELIS data files CHST.DBF and CHTR.DBF from two UTF-8 CSV files.\n"
      "\n"
      "  -d, --dir=DIR  write the database into DIR (created if missing;\n"
      "                 default: the current directory)\n"
      "      --help     display this help and exit\n"
      "      --version  output version information and exit\n"
      "\n"
      "SUBSTANCES.csv has one row per substance, under the header\n"
      "  cas,formula,molar_mass,melting_point,boiling_point,density,\n"
      "  vapour_pressure,odour_threshold,remark\n"
      "NAMES.csv has one row per trivial name, under the header\n"
      "  cas,name\n"
      "CAS numbers are written like 64-17-5, formulas like C2 H6 O (Hill order,\n"
      "single blanks), molar masses like 46.07.\n"
      "\n"
      "Every row is checked before anything is written; on bad input the errors are\n"
      "listed with file name and line and the directory is left as it was. Index\n"
      "files of an earlier database (CHST.IND, CHTR.IND) are removed, so that\n"
      "VORELIS builds them anew at its next start.\n"
      "\n"
      "Exit status: 0 on success, 1 on bad input or a file error, 2 on a usage error.\n"
      "See vorelis-import(1) for the columns in full.\n",
      kProgram);
}

int UsageError(const std::string& message) {
  std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kProgram, message.c_str(),
               kProgram);
  return kExitUsage;
}

bool ReadFile(const std::string& path, std::string& text, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) {
    error = "cannot read " + path;
    return false;
  }
  text = s.str();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = ".";
  enum { kHelp = 256, kVersion };
  const option longopts[] = {{"dir", required_argument, nullptr, 'd'},
                             {"help", no_argument, nullptr, kHelp},
                             {"version", no_argument, nullptr, kVersion},
                             {nullptr, 0, nullptr, 0}};
  opterr = 0;  // the messages below name the program, not the path it was started by
  for (int c; (c = getopt_long(argc, argv, ":d:", longopts, nullptr)) != -1;) {
    std::string given = argv[optind - 1];
    bool long_option = given.rfind("--", 0) == 0;
    switch (c) {
      case 'd':
        dir = optarg;
        break;
      case kHelp:
        Usage();
        return 0;
      case kVersion:
        std::printf("%s (VORELIS) %s\n", kProgram, VORELIS_VERSION);
        return 0;
      case ':':
        return UsageError("option '" + (long_option ? given : std::string("-") + char(optopt)) +
                          "' requires an argument");
      default:
        if (!long_option)
          return UsageError(std::string("invalid option -- '") + char(optopt) + "'");
        if (optopt != 0)  // a known long option given an argument it does not take
          return UsageError("option '" + given.substr(0, given.find('=')) +
                            "' doesn't allow an argument");
        return UsageError("unrecognized option '" + given + "'");
    }
  }
  std::vector<std::string> files(argv + optind, argv + argc);
  if (files.size() < 2) return UsageError(files.empty() ? "missing operands" : "missing NAMES.csv");
  if (files.size() > 2) return UsageError("extra operand '" + files[2] + "'");
  if (dir.empty()) return UsageError("the directory name is empty");

  std::vector<importer::Problem> problems;
  std::vector<importer::CsvRow> rows[2];
  for (int k = 0; k < 2; ++k) {
    std::string text, error;
    if (!ReadFile(files[k], text, error)) {
      std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
      return kExitBadInput;
    }
    importer::Problem p{files[k], 0, {}};
    if (!importer::ParseCsv(text, rows[k], p)) problems.push_back(p);
  }
  importer::Database db;
  if (problems.empty())
    db = importer::BuildDatabase(files[0], rows[0], files[1], rows[1], problems);
  if (!problems.empty()) {
    for (std::size_t k = 0; k < problems.size() && k < kMaxProblemsShown; ++k) {
      const auto& p = problems[k];
      if (p.line > 0)
        std::fprintf(stderr, "%s: %s:%d: %s\n", kProgram, p.file.c_str(), p.line,
                     p.message.c_str());
      else
        std::fprintf(stderr, "%s: %s: %s\n", kProgram, p.file.c_str(), p.message.c_str());
    }
    if (problems.size() > kMaxProblemsShown)
      std::fprintf(stderr, "%s: ... and %zu more errors\n", kProgram,
                   problems.size() - kMaxProblemsShown);
    std::fprintf(stderr, "%s: nothing written\n", kProgram);
    return kExitBadInput;
  }

  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (!std::filesystem::is_directory(dir)) {
    std::fprintf(stderr, "%s: %s is not a directory%s%s\n", kProgram, dir.c_str(), ec ? ": " : "",
                 ec ? ec.message().c_str() : "");
    return kExitBadInput;
  }
  platform::Date today = platform::Today();
  importer::Date date{today.year, today.month, today.day};
  std::string error;
  if (!importer::ReplaceDatabase(dir, importer::ChstFile(db, date), importer::ChtrFile(db, date),
                                 error)) {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    return kExitBadInput;
  }
  return 0;
}
