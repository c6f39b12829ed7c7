// The database as the service holds it: opened at the start, read only,
// and opened anew before a request once vorelis-import has replaced it, so
// that every answer comes from one pair of data files, the earlier or the
// new.
#pragma once

#include <string>
#include <vector>

namespace serve {

// What a database error raised while the service works: the halt lines
// (app::HaltLines) and the code. Thrown by the error procedure, so that a
// failed request ends and the service does not.
struct DatabaseTrouble {
  int code = 0;
  std::vector<std::string> lines;
};

// Opens the database of the current directory as the program's start does
// (a missing index built where the directory may be written, refused where
// it may not). 0, or the halt code after the halt lines on standard error.
int OpenDatabase();

// Before a request that reads the database: opens the files now in the
// directory if the pair open was replaced. Empty when a database can be
// used; else why not (UTF-8), for a 503 answer.
std::string CurrentDatabase();

// After a database error during an answer: the database is closed, and
// opened anew before the next request.
void DatabaseFailed(const DatabaseTrouble& trouble);

// The halt lines as one message.
std::string TroubleText(const DatabaseTrouble& trouble);

}  // namespace serve
