// The two printouts: the substance sheet (F2 on a result screen) and the
// update form (F4). Both go to the printer of the first parallel port after
// the printer question.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace app {

// Asks until the printer is ready: false when the user gave up (J or Esc).
bool AskPrinterReady();
// The lines of the substance sheet of CurrentSubstance and CurrentNames, and
// of the update form, each without its line end; the last is the form feed.
std::vector<std::string> SheetLines();
std::vector<std::string> UpdateFormLines();
// The name of a printout in the spooler's queue: "VORELIS", what it is, and
// the current substance's CAS number ("VORELIS 64-17-5").
std::string JobTitle(std::string_view what);
// Prints lines, each ended with CR LF, as one job with that title. A write
// failure ends the program through the error halt with the printer's code.
void PrintLines(const std::vector<std::string>& lines, const char* operation,
                std::string_view title);
// The sheet of the current substance, after the printer question.
void PrintSheet();
// Lines as PrintLines sends them to a printer that takes UTF-8, line ends
// and form feed included: the sheet as a text file, byte for byte what such
// a printer gets.
std::string PrintoutUtf8(const std::vector<std::string>& lines);
// The sheet of the substance with that CAS number (11-character form) as
// PrintoutUtf8 gives it, dated today; empty when CHST.DBF has no record for
// the number. Makes the substance current.
std::string SheetUtf8(const std::string& cas);

}  // namespace app
