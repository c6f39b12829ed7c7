#include "app/formula_search.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/appstate.h"
#include "app/records.h"
#include "app/results.h"
#include "app/search_messages.h"
#include "app/search_passes.h"
#include "forms/forms.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "screen/screen.h"

namespace app {

namespace {

constexpr int kFormulaWidth = 20;

void ShowFormulaForm() {
  platform::ConClrScr();
  screen::SayAt(20, 3, cp437("┌──────────────────────────────────────────┐"));
  screen::SayAt(20, 4, cp437("│ V O R E L I S  Suchen nach Summenformeln │"));
  screen::SayAt(20, 5, cp437("└──────────────────────────────────────────┘"));
  screen::SayAt(5, 7, cp437("Eingabe der Summenformel :"));
  screen::SayAt(5, 8, cp437("Das chemische Element ist in Groß-/Kleinbuchstaben einzugeben"));
  screen::SayAt(5, 9, cp437("Ist mehr als ein Atom des Elements im Molekül, ist die Anzahl"));
  screen::SayAt(5, 10, cp437("unmittelbar anzuschließen."));
  screen::SayAt(5, 11, cp437("Zwischen den einzelnen Elementen ist ein Leerzeichen einzugeben"));
  screen::SayAt(5, 12, cp437("Reihenfolge der Elemente : C H .. alphabetisch ..."));
  screen::SayAt(5, 13, cp437("Beispiel: Ethanol = C2 H6 O  , Chloroform = C H Cl3"));
}

}  // namespace

void FormulaSearch() {
  ShowFormulaForm();
  std::string formula(kFormulaWidth, ' ');
  forms::SayGet(20, 16, "", &formula, forms::kString, kFormulaWidth);
  forms::ReadGets();
  if (static_cast<int8_t>(forms::state.ReadExitCode) > 0) return;  // Esc or ^Q
  screen::ClearEol(1, 23);
  if (screen::TrimRight(formula).empty()) {
    screen::SayAt(25, 20, cp437("Keine Summenformel eingegeben"));
    screen::PaintAttr(20, 20, 46, state.AlertFg, state.AlertBg);
    screen::WaitKey();
    return;
  }

  // The field as typed, blanks included, against the stored 20 characters:
  // case, blanks and the order of the elements must be the same.
  screen::SayAt(20, 18, cp437("Summenformel wird gesucht"));
  ClearFoundCas();
  PassProgress progress;
  progress.found = ShowFoundCount;
  PassResult result = FormulaPass(formula, kFoundSlots, progress);
  EndSearch(result, {20, 20, cp437("Bitte andere Suchkriterien verwenden"), kFormulaNotFound,
                     cp437(" Substanzen mit diesen Formeln gefunden")});
}

}  // namespace app
