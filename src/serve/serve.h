// vorelis serve: the queries of the program answered over HTTP, on the same
// search and formatting code, from a database that is only read.
#pragma once

#include "app/command_line.h"

namespace serve {

// Serves the database of the current directory (entered already; the
// layers started on the batch console) on line.listen until SIGTERM or
// SIGINT; returns the exit status: 0 after a clean end, 2 for an address
// that cannot be used, the halt code of a database that cannot be opened.
int Serve(const app::CommandLine& line);

}  // namespace serve
