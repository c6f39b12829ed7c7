// The queries of the command line: the program's own searches without a
// screen, many queries in one call, their answers written to standard output
// as they are found, as text, CSV, JSON or JSON lines.
#pragma once

#include <string>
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

}  // namespace app
