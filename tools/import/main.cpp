// vorelis-import [--dir DIR] [--quiet] SUBSTANCES.csv NAMES.csv
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "command_line.h"
#include "import.h"
#include "platform/standard_descriptors.h"
#include "platform/system.h"
#include "progress.h"
#include "text.h"

namespace {

constexpr const char* kProgram = "vorelis-import";
constexpr int kExitBadInput = 1;

void Usage() {
  std::printf(
      "Usage: %s [OPTION]... SUBSTANCES.csv NAMES.csv\n"
      "Build the VORELIS data files CHST.DBF and CHTR.DBF from two UTF-8 CSV files.\n"
      "\n"
      "  -d, --dir=DIR  write the database into DIR (created if missing;\n"
      "                 default: the current directory)\n"
      "  -q, --quiet    show no progress on a terminal\n"
      "      --help     display this help and exit\n"
      "      --version  output version information and exit\n"
      "\n"
      "SUBSTANCES.csv has one row per substance, under the header\n"
      "  cas,formula,molar_mass,melting_point,boiling_point,density,\n"
      "  vapour_pressure,odour_threshold,remark\n"
      "NAMES.csv has one row per trivial name, under the header\n"
      "  cas,name\n"
      "CAS numbers are written like 64-17-5, formulas like C2 H6 O or C2H5OH, molar\n"
      "masses like 46.07. Every formula is written in the stored form: carbon, then\n"
      "hydrogen, then the others alphabetically (C2 H6 O, H Cl, Cl Na); a line on\n"
      "standard output says how many were put into it. A name holds no '|'.\n"
      "\n"
      "Every row is checked before anything is written; on bad input every error is\n"
      "listed with file name and line and the directory is left as it was. Index\n"
      "files of an earlier database (CHST.IND, CHTR.IND) are removed, so that\n"
      "VORELIS builds them anew at its next start.\n"
      "\n"
      "Exit status: 0 on success, 1 on bad input or a file error, 2 on a usage error.\n"
      "See vorelis-import(1) for the columns in full.\n",
      kProgram);
}

void Show(const importer::Problem& p, dbtools::Progress& progress) {
  dbtools::EndProgress(progress);
  if (p.line > 0)
    std::fprintf(stderr, "%s: %s:%d: %s\n", kProgram, dbtools::ShowUtf8(p.file).c_str(), p.line,
                 dbtools::ShowUtf8(p.message).c_str());
  else
    std::fprintf(stderr, "%s: %s: %s\n", kProgram, dbtools::ShowUtf8(p.file).c_str(),
                 dbtools::ShowUtf8(p.message).c_str());
}

// Reads one table row by row into the builder; false when the file cannot
// be opened or read.
bool ReadTable(const std::string& path, importer::Builder& b, dbtools::Progress& progress) {
  dbtools::CsvReader reader;
  std::string error;
  if (!dbtools::OpenCsv(reader, path, error)) {
    dbtools::EndProgress(progress);
    std::fprintf(stderr, "%s: %s\n", kProgram, dbtools::ShowUtf8(error).c_str());
    return false;
  }
  dbtools::CsvRow row;
  int line = 0;
  std::string message;
  unsigned long long seen = reader.bytes_read;
  for (dbtools::CsvStep step;
       (step = dbtools::NextCsvRow(reader, row, line, message)) != dbtools::CsvStep::kEnd;) {
    if (step == dbtools::CsvStep::kRow)
      importer::AddRow(b, row);
    else
      importer::AddProblem(b, line, message);
    dbtools::ProgressStep(progress);
    // New input is also a moment to look at the clock: a slow source gives
    // few rows per second.
    if (reader.bytes_read != seen) {
      seen = reader.bytes_read;
      dbtools::ProgressTick(progress);
    }
  }
  dbtools::CloseCsv(reader);
  if (!reader.read_error.empty()) {
    dbtools::EndProgress(progress);
    std::fprintf(stderr, "%s: cannot read %s: %s\n", kProgram, dbtools::ShowUtf8(path).c_str(),
                 dbtools::ShowUtf8(reader.read_error).c_str());
    return false;
  }
  importer::EndTable(b);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  platform::OpenStandardDescriptors();
  std::string dir = ".";
  dbtools::CommandLine line;
  if (int status = dbtools::ParseCommandLine(argc, argv, kProgram, Usage,
                                             {{'d', "dir", &dir, nullptr}}, line);
      status >= 0)
    return status;
  const std::vector<std::string>& files = line.operands;
  if (files.size() < 2)
    return dbtools::UsageError(kProgram, files.empty() ? "missing operands" : "missing NAMES.csv");
  if (files.size() > 2) return dbtools::UsageError(kProgram, "extra operand '" + files[2] + "'");
  if (dir.empty()) return dbtools::UsageError(kProgram, "the directory name is empty");

  dbtools::Progress progress;
  dbtools::StartProgress(progress, kProgram, line.quiet);
  dbtools::ProgressStage(progress, "rows read");
  unsigned long long problems = 0;
  importer::Builder b;
  importer::StartBuilder(b, files[0], files[1], [&](const importer::Problem& p) {
    ++problems;
    Show(p, progress);
  });
  for (std::size_t k = 0; k < files.size(); ++k)
    if (!ReadTable(files[k], b, progress)) return kExitBadInput;
  if (problems > 0) {
    dbtools::EndProgress(progress);
    std::fprintf(stderr, "%s: %llu error%s, nothing written\n", kProgram, problems,
                 problems == 1 ? "" : "s");
    return kExitBadInput;
  }

  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (!std::filesystem::is_directory(dir)) {
    dbtools::EndProgress(progress);
    std::fprintf(stderr, "%s: %s is not a directory%s%s\n", kProgram,
                 dbtools::ShowUtf8(dir).c_str(), ec ? ": " : "", ec ? ec.message().c_str() : "");
    return kExitBadInput;
  }
  platform::Date today = platform::Today();
  const importer::Date date{today.year, today.month, today.day};
  dbtools::ProgressStage(progress, "records written");
  // The records are counted as they go out, in the pieces the writer hands on.
  auto counted = [&](const importer::Sink& sink, std::size_t record_length) {
    return [&sink, &progress, record_length](std::string_view piece) {
      dbtools::ProgressStep(progress, piece.size() / record_length);
      return sink(piece);
    };
  };
  std::string error;
  bool ok = importer::ReplaceDatabase(
      dir,
      [&](const importer::Sink& sink) {
        return importer::WriteChst(b.db, date, counted(sink, importer::kChstRecordLength));
      },
      [&](const importer::Sink& sink) {
        return importer::WriteChtr(b.db, date, counted(sink, importer::kChtrRecordLength));
      },
      error);
  dbtools::EndProgress(progress);
  if (!ok) {
    std::fprintf(stderr, "%s: %s\n", kProgram, dbtools::ShowUtf8(error).c_str());
    return kExitBadInput;
  }
  if (b.reordered > 0)
    std::printf(
        "%s: %lld formula%s put into the stored form (carbon, hydrogen, then the others "
        "alphabetically)\n",
        kProgram, b.reordered, b.reordered == 1 ? "" : "s");
  return 0;
}
