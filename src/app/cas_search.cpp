#include "app/cas_search.h"

#include <cstdint>

#include "app/appstate.h"
#include "app/records.h"
#include "app/results.h"
#include "app/search_messages.h"
#include "app/substances.h"
#include "chemistry/chemistry.h"
#include "forms/forms.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "screen/screen.h"

namespace app {

namespace {

// Esc and ^Q leave a form with a positive exit code; forwards, backwards and
// PgUp/PgDn (0, 254, 255 as a signed byte: 0, -2, -1) go on.
bool LeftWithEscape() {
  return static_cast<int8_t>(forms::state.ReadExitCode) > 0;
}

void Complaint(int column, std::string_view text, int paintColumn, int cells) {
  screen::SayAt(column, 14, text);
  screen::PaintAttr(paintColumn, 14, cells, state.AlertFg, state.AlertBg);
  screen::WaitKey();
}

}  // namespace

CasEntry ReadCasNumber(int row) {
  std::string firstPart(6, ' ');
  std::string rest(5, ' ');
  screen::SayAt(10, row, cp437("CAS - Nummer :"));
  forms::SayGet(25, row, "", &firstPart, forms::kString, 6);
  forms::PICTURE("999999");
  forms::SayGet(31, row, "", &rest, forms::kString, 5);
  forms::PICTURE("-99-9");
  forms::ReadGets();
  CasEntry entry;
  entry.aborted = LeftWithEscape();
  entry.cas = CasText(firstPart, rest);
  return entry;
}

void CasSearch() {
  platform::ConClrScr();
  screen::SayAt(20, 3, cp437("┌────────────────────────────────────────┐"));
  screen::SayAt(20, 4, cp437("│ V O R E L I S   Suchen nach CAS-Nummer │"));
  screen::SayAt(20, 5, cp437("└────────────────────────────────────────┘"));
  state.data.CurrentNames = BlankNames();
  CasEntry entry = ReadCasNumber(10);
  if (entry.aborted) return;
  const std::string& cas = entry.cas;
  if (!chemistry::CasCheckDigit(cas)) {
    Complaint(15, kCasFaulty, 10, 37);
    return;
  }
  if (!FindSubstance(cas)) {
    Complaint(15, CasNotFound(cas), 10, 53);
    return;
  }
  screen::CursorOff();
  NamesScreen(1, 1);
  for (;;) {
    if (platform::ReadKeyByte() != 0) continue;
    const uint8_t scan = platform::ReadKeyByte();
    if (scan == platform::scan::F1) return;
    SubstanceKey(scan, 1, 1);  // F7 and F8 have nothing to page through here
  }
}

}  // namespace app
