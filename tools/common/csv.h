// CSV files (RFC 4180) of the database tools: comma-separated, fields
// optionally in double quotes, a doubled quote inside quotes is one quote,
// quoted fields may hold commas and line breaks. Records end with CRLF or
// LF; empty lines are skipped; a UTF-8 byte-order mark is passed over.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dbtools {

// Bounds on what one record may hold, so that a damaged file cannot make
// the reader hold more than a few hundred kilobytes of it. A field longer
// than kMaxCsvFieldBytes ends the reading at once: what follows is not read.
inline constexpr std::size_t kMaxCsvFields = 64;        // kept; the rest only counted
inline constexpr std::size_t kMaxCsvFieldBytes = 4096;  // kept of one field

struct CsvRow {
  int line = 0;  // physical line on which the record starts
  std::vector<std::string> fields;
  std::size_t field_count = 0;  // fields in the record, also those beyond kMaxCsvFields
};

// Reads records one at a time, from a file or from a text in memory. After
// a malformed record it goes on at the next line, so that every problem of
// a file can be listed (but not after an over-long field); a quoted field left open goes on at the
// line after the one it was opened on.
struct CsvReader {
  int fd = -1;             // -1: the text in buffer is all there is
  std::string buffer;      // bytes from offset base of the input on
  std::size_t pos = 0;     // next byte in buffer
  off_t base = 0;          // input offset of buffer[0]
  bool at_end = false;     // nothing more to read into buffer
  int line = 1;            // physical line of the next byte
  std::string read_error;  // set when reading the file failed
  unsigned long long bytes_read = 0;
};

// Opens a regular file for reading; false with a message (no such file, a
// directory, a FIFO or device, unreadable).
bool OpenCsv(CsvReader& reader, const std::string& path, std::string& error);
void CloseCsv(CsvReader& reader);
// A reader of a text in memory.
CsvReader CsvFromText(std::string text);

enum class CsvStep { kRow, kProblem, kEnd };
// The next record into row, or a problem (on problem_line) with its message.
// kEnd at the end of the input or after a read error (read_error set).
CsvStep NextCsvRow(CsvReader& reader, CsvRow& row, int& problem_line, std::string& problem);

}  // namespace dbtools
