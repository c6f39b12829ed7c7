// The queries of the command line: the program's own searches without a
// screen, their results written to standard output as text, CSV or JSON.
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
};

// Runs a query of the command line in the current directory (the database
// directory already entered); returns the exit status: 0 found, 1 nothing
// found, 2 wrong usage. A database error ends the program with its code.
int RunQuery(const CommandLine& line);

// The output of a list of substances in a format (UTF-8).
std::string FormatSubstances(const std::vector<QuerySubstance>& found, OutputFormat format);

}  // namespace app
