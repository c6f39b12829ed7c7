// The database start: the toolkit settings the program relies on, the date
// text of the menu, and the two data files with their index files (a missing
// index is built first).
#pragma once

#include <string>

namespace app {

// Work area 1: CHST.DBF with CHST.IND; work area 2: CHTR.DBF with CHTR.IND.
// Both stay open until the end of the program; area 2 is current afterwards.
// With the field editor's settings of the screen program.
void DatabaseInit();
// The same without the field editor: for the runs that answer on standard
// output (the queries and the service), which start no forms layer.
void OpenDatabase();

// The date text of the menu: day and month right-aligned in two places with
// a blank, then the last two digits of the year ("24.12.26", " 1. 1.27").
std::string DateText(int day, int month, int year);

// The directory of the database, the current one, for messages; "." when it
// cannot be told.
std::string CurrentDirectory();

}  // namespace app
