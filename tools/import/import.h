// vorelis-import: reads the substance and name tables (UTF-8 CSV), checks
// every row, and writes CHST.DBF and CHTR.DBF in the layout the program opens.
#pragma once

#include <string>
#include <vector>

#include "app/layout.h"

namespace importer {

// One problem in an input file; line 0 means the file as a whole.
struct Problem {
  std::string file;
  int line = 0;
  std::string message;
};

// --- CSV (RFC 4180): comma-separated, fields optionally in double quotes,
// a doubled quote inside quotes is one quote, quoted fields may hold commas
// and line breaks. Records end with CRLF or LF; empty lines are skipped.
struct CsvRow {
  int line = 0;  // physical line on which the record starts
  std::vector<std::string> fields;
};
// Splits text into rows; returns false and fills problem on malformed input.
bool ParseCsv(const std::string& text, std::vector<CsvRow>& rows, Problem& problem);

// --- Records as stored: every text is CP437, padded to its field width later.
struct Substance {
  std::string cas;      // 11-character form, first part right-aligned
  std::string formula;  // blank-separated, Hill order
  bool has_mass = false;
  long long mass_thousandths = 0;  // molar mass in g/mol x 1000
  std::string melting, boiling, density, vapour, odour, remark;
  int line = 0;
};
struct Name {
  std::string cas;
  std::string name;
  int line = 0;
};

struct Database {
  std::vector<Substance> substances;  // ordered by CAS number
  std::vector<Name> names;            // ordered by CAS number, CSV order within one
};

// Column names of the header rows, in the order the files must give them.
extern const std::vector<std::string> kSubstanceColumns;
extern const std::vector<std::string> kNameColumns;

// Field widths of the data files, from the program's record layouts.
inline constexpr int kCasWidth = app::kChstLayout[app::kChstCasNr].width,
                     kFormulaWidth = app::kChstLayout[app::kChstSummenformel].width,
                     kMassWidth = app::kChstLayout[app::kChstMolmasse].width,
                     kMassDecimals = app::kChstLayout[app::kChstMolmasse].decimals,
                     kMeltingWidth = app::kChstLayout[app::kChstSchmelzpunkt].width,
                     kBoilingWidth = app::kChstLayout[app::kChstSiedepunkt].width,
                     kDensityWidth = app::kChstLayout[app::kChstDichte].width,
                     kVapourWidth = app::kChstLayout[app::kChstDampfdruck].width,
                     kOdourWidth = app::kChstLayout[app::kChstGeruchsschwelle].width,
                     kRemarkWidth = app::kChstLayout[app::kChstBemerkung].width,
                     kNameWidth = app::kChtrLayout[app::kChtrName].width;
static_assert(app::kChtrLayout[app::kChtrCasNr].width == kCasWidth);
inline constexpr int kMaxNamesPerSubstance = 15;

// Checks both tables and builds the database; every problem found is added
// to problems (the database is usable only when none was).
Database BuildDatabase(const std::string& substances_file, const std::vector<CsvRow>& substances,
                       const std::string& names_file, const std::vector<CsvRow>& names,
                       std::vector<Problem>& problems);

// CAS number as typed ("64-17-5") to the 11-character form; empty text and a
// message on failure (malformed, too long, wrong check digit).
std::string CasForm(const std::string& typed, std::string& why);
bool CasCheckDigit(const std::string& cas11);
// A formula is empty or element symbols with counts, blank-separated, in
// Hill order; returns an empty text when it is, else what is wrong.
std::string FormulaProblem(const std::string& formula);

// --- Output.
struct Date {
  int year, month, day;
};
// The bytes of the two dBASE III files.
std::string ChstFile(const Database& db, Date date);
std::string ChtrFile(const Database& db, Date date);
// Writes both files under temporary names in dir, then removes the index
// files of the earlier database and renames the new files into place.
// Returns false with a message when a file operation failed; the files of
// the earlier database are then left as they were.
bool ReplaceDatabase(const std::string& dir, const std::string& chst, const std::string& chtr,
                     std::string& error);

}  // namespace importer
