// vorelis-export [--quiet] DIR SUBSTANCES.csv NAMES.csv: the data files of a
// database as the two UTF-8 CSV files of vorelis-import, in the same columns,
// so that importing them again gives the same records.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/layout.h"
#include "columns.h"
#include "command_line.h"
#include "csv.h"
#include "dbf_file.h"
#include "platform/csv_field.h"
#include "platform/standard_descriptors.h"
#include "progress.h"
#include "reading.h"
#include "targets.h"
#include "text.h"

namespace {

constexpr const char* kProgram = "vorelis-export";
constexpr int kExitFailure = 1;
constexpr int kExitRefused = 2;  // an output that is a file of the database, a
                                 // pending import that cannot be completed
constexpr std::size_t kFlushAt = 1 << 20;

void Usage() {
  std::printf(
      "Usage: %s [OPTION]... DIR SUBSTANCES.csv NAMES.csv\n"
      "Write the VORELIS database in DIR (CHST.DBF and CHTR.DBF) as two UTF-8 CSV\n"
      "files in the columns vorelis-import reads; importing them again gives the\n"
      "same records.\n"
      "\n"
      "  -q, --quiet    show no progress on a terminal\n"
      "      --help     display this help and exit\n"
      "      --version  output version information and exit\n"
      "\n"
      "Exit status: 0 on success, 1 when a file cannot be read or written or does\n"
      "not have the layout of a VORELIS data file, 2 on a usage error, when an\n"
      "output file is a file of the database in DIR, or when an interrupted import\n"
      "into DIR cannot be completed.\n"
      "See vorelis-export(1).\n",
      kProgram);
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kProgram, dbtools::ShowUtf8(message).c_str());
  return kExitFailure;
}

// An output file written in large pieces.
struct Output {
  std::string path;
  int fd = -1;
  std::string pending;
  std::string error;
};

bool Flush(Output& out) {
  std::size_t done = 0;
  while (done < out.pending.size()) {
    ssize_t n = write(out.fd, out.pending.data() + done, out.pending.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      out.error = "cannot write " + out.path + ": " + std::strerror(n < 0 ? errno : ENOSPC);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  out.pending.clear();
  return true;
}

// One table: the records of a data file with the given layout, each as a
// CSV row of the columns.
struct Table {
  const char* file;  // CHST.DBF or CHTR.DBF
  std::span<const app::FieldLayout> layout;
  const std::vector<std::string>& columns;
};

// A stored field as the CSV file gives it: trimmed, UTF-8; a CAS number
// without its leading blanks.
std::string CsvValue(std::string_view stored) {
  return dbtools::GlyphsFromCp437(dbtools::Trim(stored));
}

// A data file mapped with its header, checked against the table's layout.
struct Source {
  dbtools::MappedFile file;
  dbf::FileHeader header;
  ~Source() { dbtools::UnmapFile(file); }
};

bool OpenTable(const std::string& dir, const Table& table, Source& source, std::string& error) {
  std::string name = dbtools::FindAnyCase(dir, table.file);
  std::string path = dir + "/" + (name.empty() ? table.file : name);
  dbtools::MappedFile& file = source.file;
  dbf::FileHeader& header = source.header;
  std::string why;
  if (!dbtools::MapFile(path, file, why)) {
    error = "cannot read " + path + ": " + why;
    return false;
  }
  if (!dbtools::ReadDbfHeader(file.view(), header, why)) {
    error = path + ": " + why;
    return false;
  }
  std::vector<std::string> layout = dbtools::LayoutProblems(header, table.layout);
  if (!layout.empty()) {
    error = path + ": " + layout.front() + " (vorelis-check lists every difference)";
    return false;
  }
  if (header.headerLength + static_cast<std::size_t>(header.records) * header.recordLength >
      file.size) {
    error = path + ": the file holds fewer records than its header counts (" +
            std::to_string(header.records) + ")";
    return false;
  }
  return true;
}

// Writes the table to fd, the file that csv_path names.
bool ExportTable(const Table& table, const Source& source, const std::string& csv_path, int fd,
                 dbtools::Progress& progress, std::string& error) {
  const dbtools::MappedFile& file = source.file;
  const dbf::FileHeader& header = source.header;
  const std::size_t length = header.recordLength;
  Output out;
  out.path = csv_path;
  out.fd = fd;
  out.pending = dbtools::HeaderRow(table.columns) + "\n";
  bool ok = true;
  for (int32_t r = 0; ok && r < header.records; ++r) {
    const char* record = file.data + header.headerLength + std::size_t(r) * length;
    for (std::size_t k = 0; k < table.layout.size(); ++k) {
      // Where the header puts it: the molar mass may have any width.
      const dbf::FieldDescriptor& field = header.fields[k];
      std::string_view stored(record + field.Offset, field.Length);
      if (k > 0) out.pending += ',';
      platform::AppendCsvField(out.pending, CsvValue(stored));
    }
    out.pending += '\n';
    if (out.pending.size() >= kFlushAt) ok = Flush(out);
    dbtools::ProgressStep(progress);
  }
  ok = ok && Flush(out);
  if (!ok) error = out.error;
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  platform::OpenStandardDescriptors();
  dbtools::CommandLine line;
  if (int status = dbtools::ParseCommandLine(argc, argv, kProgram, Usage, {}, line); status >= 0)
    return status;
  const std::vector<std::string>& args = line.operands;
  if (args.size() < 3) {
    static const char* const kMissing[] = {"missing operands", "missing SUBSTANCES.csv",
                                           "missing NAMES.csv"};
    return dbtools::UsageError(kProgram, kMissing[args.size()]);
  }
  if (args.size() > 3) return dbtools::UsageError(kProgram, "extra operand '" + args[3] + "'");
  if (args[1] == args[2])
    return dbtools::UsageError(kProgram, "SUBSTANCES.csv and NAMES.csv are the same file");
  // Both data files are opened under the directory's lock, and so are one
  // pair, whatever an import does meanwhile.
  platform::ScopedDatabaseLock readers;
  if (!dbtools::LockForReading(kProgram, args[0], readers.lock)) return kExitRefused;
  std::vector<exporter::Target> targets(2);
  targets[0].given = args[1];
  targets[1].given = args[2];
  if (std::string refused = exporter::RefusedTargets(args[0], targets); !refused.empty()) {
    std::fprintf(stderr, "%s: %s\n", kProgram, refused.c_str());
    return kExitRefused;
  }

  static const Table kTables[] = {{"CHST.DBF", app::kChstLayout, dbtools::kSubstanceColumns},
                                  {"CHTR.DBF", app::kChtrLayout, dbtools::kNameColumns}};
  Source sources[2];
  std::string error;
  for (int k = 0; k < 2; ++k)
    if (!OpenTable(args[0], kTables[k], sources[k], error)) return Fail(error);
  platform::UnlockDatabase(readers.lock);
  dbtools::Progress progress;
  dbtools::StartProgress(progress, kProgram, line.quiet);
  dbtools::ProgressStage(progress, "records written");
  // Both files are complete before either replaces the one there: a failure
  // leaves both as they were.
  bool ok = true;
  for (int k = 0; ok && k < 2; ++k) {
    exporter::Target& t = targets[std::size_t(k)];
    ok = exporter::OpenTarget(t, error) &&
         ExportTable(kTables[k], sources[k], t.given, t.fd, progress, error) &&
         exporter::FinishTarget(t, error);
  }
  for (int k = 0; ok && k < 2; ++k) ok = exporter::PlaceTarget(targets[std::size_t(k)], error);
  if (!ok) {
    for (exporter::Target& t : targets) exporter::DiscardTarget(t);
    dbtools::EndProgress(progress);
    return Fail(error);
  }
  dbtools::EndProgress(progress);
  return 0;
}
