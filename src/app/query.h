// The queries of the command line: the program's own searches without a
// screen, many queries in one call, their answers written to standard output
// as they are found, as text, CSV, JSON or JSON lines.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/records.h"

namespace app {

// One substance as a query writes it.
struct QuerySubstance {
  ChstRecord record;
  std::vector<std::string> names;  // CP437, as stored (60 characters each)
  std::vector<bool> matched;       // for a name query: which of the names matched
  bool masterData = false;         // record is the stored one, not blank
};

// Runs the queries of the command line in the current directory (the
// database directory already entered), the database opened once for all of
// them; returns the exit status: 0 something found, 1 nothing found, 2 any
// trouble (a query refused, output that cannot be written, no memory). A
// database error writes its halt to standard error and ends the program
// with status 2.
int RunQuery(const CommandLine& line);

// Where the output of queries goes: each complete piece as it is made;
// false when it could not be written (nothing more is then handed over).
using OutputSink = std::function<bool(std::string_view)>;

enum class QueryOutcome { kFound, kNothingFound, kRefused };

// Answers one query, words being its input in UTF-8 (one CAS number, one
// formula, or one to three name fragments), with the options of line
// (command, format, fields, header, limit, reduced, fold): sink gets
// exactly what RunQuery writes to standard output for the same input, the
// CSV header and the JSON brackets included. The database is open. A
// refused query writes nothing and gives its problem (UTF-8). A database
// error raises as in any search.
QueryOutcome AnswerQuery(const CommandLine& line, const std::vector<std::string>& words,
                         const OutputSink& sink, std::string& problem);

// The recorded error of the toolkit as a halt without a screen shows it,
// in UTF-8: "Fehler Nr. N (message)", then the lines of its text.
std::vector<std::string> HaltLines();

}  // namespace app
