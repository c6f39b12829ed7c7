// The CSV reader of vorelis-import and the checks behind it. The input is the
// substance table, a zero byte, and the name table (no zero byte: both tables
// are the same text). Rows that pass every check are turned into the bytes of
// CHST.DBF and CHTR.DBF, and those must be files the data-file layer opens
// and reads to the end without an error.
#include <cstdlib>
#include <string>
#include <vector>

#include "dbf/dbf.h"
#include "fuzz_support.h"
#include "import.h"
#include "runtime/errors.h"
#include "runtime/runtime.h"

namespace {

void ReadBack(const std::string& name, const std::string& bytes, std::size_t records) {
  const std::string path = fuzz::ScratchFile(name);
  fuzz::WriteFile(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  fuzz::Run([&] {
    dbf::Select(1);
    dbf::USE(path, nullptr, 0);
    if (runtime::state.errors.ErrorCode != 0 || dbf::RecCount() != int32_t(records)) std::abort();
    std::size_t seen = 0;
    while (!dbf::dEOF()) {
      fuzz::TouchRecord();
      ++seen;
      dbf::SKIP(1);
      if (runtime::state.errors.ErrorCode != 0 || seen > records) std::abort();
    }
    if (seen != records) std::abort();
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::size_t zero = text.find('\0');
  std::string substances = zero == std::string::npos ? text : text.substr(0, zero);
  std::string names = zero == std::string::npos ? text : text.substr(zero + 1);

  std::vector<importer::CsvRow> substanceRows, nameRows;
  importer::Problem problem;
  bool ok = importer::ParseCsv(substances, substanceRows, problem);
  ok = importer::ParseCsv(names, nameRows, problem) && ok;
  for (const auto& row : substanceRows) {
    if (row.line < 1 || row.fields.empty()) std::abort();
  }
  if (!ok) return 0;

  std::vector<importer::Problem> problems;
  importer::Database db =
      importer::BuildDatabase("substances.csv", substanceRows, "names.csv", nameRows, problems);
  if (!problems.empty()) return 0;
  const importer::Date date{2024, 3, 14};
  ReadBack("CHST.DBF", importer::ChstFile(db, date), db.substances.size());
  ReadBack("CHTR.DBF", importer::ChtrFile(db, date), db.names.size());
  return 0;
}
