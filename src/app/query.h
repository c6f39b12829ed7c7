// The queries of the command line: the program's own searches without a
// screen, their results written to standard output as text, CSV or JSON.
#pragma once

#include <optional>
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
};

// Runs a query of the command line in the current directory (the database
// directory already entered); returns the exit status: 0 found, 1 nothing
// found, 2 wrong usage. A database error ends the program with its code.
int RunQuery(const CommandLine& line);

// A formula as typed (C2H6O, OC2H6, C2 H6 O) in the stored form: Hill order
// (carbon, hydrogen, then alphabetical; without carbon all alphabetical),
// each count right after its symbol and left out when 1, elements separated
// by one blank. Counts of an element given twice are added. Empty when the
// text is not a formula.
std::optional<std::string> StoredFormula(std::string_view typed);

// The CAS number as typed on the command line (64-17-5) in its 11-character
// form; empty when it does not have that shape.
std::optional<std::string> CasFromArgument(std::string_view typed);

// The output of a list of substances in a format (UTF-8).
std::string FormatSubstances(const std::vector<QuerySubstance>& found, OutputFormat format);

}  // namespace app
