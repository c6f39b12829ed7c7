// vorelis-import: reads the substance and name tables (UTF-8 CSV), checks
// every row, and writes CHST.DBF and CHTR.DBF in the layout the program opens.
// The rows are read one at a time and kept only as the records they become,
// so that the tool needs about as much memory as the files it writes.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/layout.h"
#include "chemistry.h"
#include "columns.h"
#include "csv.h"
#include "dbf_file.h"
#include "platform/database_lock.h"

namespace importer {

using dbtools::CasForm;
using dbtools::CsvRow;
using dbtools::Date;

// One problem in an input file; line 0 means the file as a whole.
struct Problem {
  std::string file;
  int line = 0;
  std::string message;
};

// Column names of the header rows, in the order the files must give them.
using dbtools::kNameColumns;
using dbtools::kSubstanceColumns;

// Field widths of the data files, from the program's record layouts.
inline constexpr int kCasWidth = app::kChstLayout[app::kChstCasNr].width,
                     kFormulaWidth = app::kChstLayout[app::kChstSummenformel].width,
                     kMassWidth = app::kChstLayout[app::kChstMolmasse].width,
                     kMassDecimals = app::kChstLayout[app::kChstMolmasse].decimals,
                     kNameWidth = app::kChtrLayout[app::kChtrName].width;
static_assert(app::kChtrLayout[app::kChtrCasNr].width == kCasWidth &&
              kCasWidth == dbtools::kCasWidth);
inline constexpr int kMaxNamesPerSubstance = 15;

// The records as stored in the data files (the deleted flag, then the
// fields), with the input line each came from.
inline constexpr std::size_t kChstRecordLength = app::FileRecordLength(app::kChstLayout),
                             kChtrRecordLength = app::FileRecordLength(app::kChtrLayout);
struct SubstanceRecord {
  std::array<char, kChstRecordLength> bytes;
  int32_t line;
  std::string_view cas() const { return {bytes.data() + 1, kCasWidth}; }
};
struct NameRecord {
  std::array<char, kChtrRecordLength> bytes;
  int32_t line;
  std::string_view cas() const { return {bytes.data() + 1, kCasWidth}; }
  std::string_view name() const { return {bytes.data() + 1 + kCasWidth, kNameWidth}; }
};

struct Database {
  std::deque<SubstanceRecord> substances;  // ordered by CAS number
  std::deque<NameRecord> names;            // ordered by CAS number, CSV order within one
};

// Checks the rows of both tables as they are read: first every row of the
// substance table, then every row of the name table. Problems go to report
// as they are found; those that need the whole name table (a name given
// twice, too many names) come at its end, in line order.
struct Builder {
  std::string substances_file, names_file;
  std::function<void(const Problem&)> report;
  Database db;
  int stage = 0;  // 0 substances, 1 names, 2 done
  bool header_seen = false, header_ok = false, substances_ok = false;
  bool any_problem = false;
  long long reordered = 0;  // formulas written in another form than the file gives them
  std::unordered_map<long long, int> substance_line;  // CAS number -> line of its row
  std::vector<long long> known_cas;                   // every CAS number of the substance table
};

void StartBuilder(Builder& b, std::string substances_file, std::string names_file,
                  std::function<void(const Problem&)> report);
// A row of the table being read (the header first).
void AddRow(Builder& b, const CsvRow& row);
// A problem of the file being read that the CSV reader found.
void AddProblem(Builder& b, int line, std::string message);
// The table being read is at its end: the substance table before the name
// table is read, then the name table.
void EndTable(Builder& b);

// Checks both tables at once and builds the database; every problem found is
// added to problems (the database is usable only when none was).
Database BuildDatabase(const std::string& substances_file, const std::vector<CsvRow>& substances,
                       const std::string& names_file, const std::vector<CsvRow>& names,
                       std::vector<Problem>& problems);

// Splits a whole text into rows; false with the first problem when one was
// found (the rows after it are read all the same).
bool ParseCsv(const std::string& text, std::vector<CsvRow>& rows, Problem& problem);

// --- Output. A sink takes the bytes of a file piece by piece and says
// whether they were written.
using Sink = std::function<bool(std::string_view)>;
bool WriteChst(const Database& db, Date date, const Sink& sink);
bool WriteChtr(const Database& db, Date date, const Sink& sink);
// The bytes of the two dBASE III files.
std::string ChstFile(const Database& db, Date date);
std::string ChtrFile(const Database& db, Date date);

// Writes both files under temporary names in dir, then puts them in place
// of the earlier files as one step and removes the earlier index files. A
// replacement that an import left pending when it was killed is settled
// first, and temporary files of killed imports are removed. Returns false
// with a message when a file operation failed; the files of the earlier
// database are then left as they were (or, should even putting them back
// fail, the next start or import settles it).
using FileWriter = std::function<bool(const Sink&)>;
bool ReplaceDatabase(const std::string& dir, const FileWriter& chst, const FileWriter& chtr,
                     std::string& error);
bool ReplaceDatabase(const std::string& dir, const std::string& chst, const std::string& chtr,
                     std::string& error);

// Takes the lock of the database directory dir exclusively, waiting (with a
// note on standard error) while programs open the database or build an index.
bool LockDirectory(const std::string& dir, platform::DatabaseLock& lock, std::string& error);

}  // namespace importer
