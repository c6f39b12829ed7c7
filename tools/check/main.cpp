// vorelis-check [--quiet] [DIR]
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "check.h"
#include "command_line.h"
#include "platform/standard_descriptors.h"
#include "reading.h"

namespace {

constexpr const char* kProgram = "vorelis-check";

void Usage() {
  std::printf(
      "Usage: %s [OPTION]... [DIR]\n"
      "Check the VORELIS database in DIR (default: the current directory) before it\n"
      "is shipped: the layout of CHST.DBF and CHTR.DBF, every record, and the index\n"
      "files CHST.IND and CHTR.IND where they are present.\n"
      "\n"
      "  -q, --quiet    show no progress on a terminal\n"
      "      --help     display this help and exit\n"
      "      --version  output version information and exit\n"
      "\n"
      "Each problem is written to standard output as FILE:RECORD: message.\n"
      "Exit status: 0 when the database is sound, 1 when problems were found,\n"
      "2 on a usage error, when an interrupted import cannot be completed or\n"
      "when the report cannot be written.\n"
      "See vorelis-check(1) for the checks in full.\n",
      kProgram);
}

}  // namespace

int main(int argc, char** argv) {
  platform::OpenStandardDescriptors();
  dbtools::CommandLine line;
  if (int status = dbtools::ParseCommandLine(argc, argv, kProgram, Usage, {}, line); status >= 0)
    return status;
  if (line.operands.size() > 1)
    return dbtools::UsageError(kProgram, "extra operand '" + line.operands[1] + "'");
  check::Checker c;
  c.dir = line.operands.empty() ? "." : line.operands[0];
  struct stat st {};
  if (stat(c.dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return dbtools::UsageError(kProgram, "'" + c.dir + "' is not a directory");

  // Mapped under the directory's lock, checked once it is let go: an import
  // waits only for the opening, not for the whole check.
  check::DataFile chst, chtr;
  check::IndexFile chst_index, chtr_index;
  {
    platform::ScopedDatabaseLock readers;
    if (!dbtools::LockForReading(kProgram, c.dir, readers.lock)) return 2;
    check::MapDataFile(c, "CHST.DBF", chst);
    check::MapDataFile(c, "CHTR.DBF", chtr);
    check::MapIndexFile(c, "CHST.IND", chst_index);
    check::MapIndexFile(c, "CHTR.IND", chtr_index);
  }

  dbtools::Progress progress;
  dbtools::StartProgress(progress, kProgram, line.quiet);
  dbtools::ProgressStage(progress, "records checked");
  c.progress = &progress;
  check::CheckDataFiles(c, chst, chtr);
  check::CheckIndexFile(c, chst, chst_index);
  check::CheckIndexFile(c, chtr, chtr_index);
  for (dbtools::MappedFile* f : {&chst.bytes, &chtr.bytes, &chst_index.bytes, &chtr_index.bytes})
    dbtools::UnmapFile(*f);
  dbtools::EndProgress(progress);
  if (int status = dbtools::StandardOutputWritten(kProgram); status != 0) return status;
  return c.problems == 0 ? 0 : 1;
}
