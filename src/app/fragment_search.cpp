#include "app/fragment_search.h"

#include <cstddef>
#include <cstdint>

#include "app/appstate.h"
#include "app/records.h"
#include "app/results.h"
#include "app/search_messages.h"
#include "app/search_passes.h"
#include "forms/forms.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "screen/screen.h"
#include "windows/windows.h"

namespace app {

namespace {

constexpr int kFragmentWidth = 20;

void OpenSearchScale() {
  windows::SetScaleColors(4, 2, 4, 2);
  windows::SetScaleWindow(37, 16, 70, 18, 193, cp437(" Datenbank durchsuchen "));
  windows::OpenScale();
}

// A pass that reads the file itself moves the bar to its own position.
void AdvanceSearchScale(int64_t done, int64_t /*total*/) {
  windows::AdvanceScaleTo(static_cast<int32_t>(done));
}

}  // namespace

void FragmentPrompt() {
  static const std::string kPrompts[] = {
      cp437("   Bitte das erste Suchfragment eingeben    "),
      cp437("   Bitte das zweite Suchfragment eingeben   "),
      cp437("   Bitte das dritte Suchfragment eingeben   "),
      cp437(" J für exakte Suche, N für reduzierte Suche "),
  };
  int field = forms::state.SGCurrentField;
  if (field >= 1 && field <= 4) screen::SayAt(15, 23, kPrompts[field - 1]);
  screen::PaintAttr(15, 23, 44, state.KeyFg, state.KeyBg);
}

void FragmentSearch() {
  platform::ConClrScr();
  screen::SayAt(20, 3, cp437("┌────────────────────────────────────────┐"));
  screen::SayAt(20, 4, cp437("│ V O R E L I S   Suchen nach Fragmenten │"));
  screen::SayAt(20, 5, cp437("└────────────────────────────────────────┘"));
  std::string typed[3] = {std::string(kFragmentWidth, ' '), std::string(kFragmentWidth, ' '),
                          std::string(kFragmentWidth, ' ')};
  bool exact = true;
  for (int i = 0; i < 3; ++i) {
    forms::SayGet(10, 10 + 2 * i, "", &typed[i], forms::kString, kFragmentWidth);
    forms::SetBeforeEdit(FragmentPrompt);
  }
  forms::SayGet(40, 10, cp437("Exakte Suche J/N   "), &exact, forms::kLogical, 1);
  forms::SetBeforeEdit(FragmentPrompt);
  forms::ReadGets();
  if (static_cast<int8_t>(forms::state.ReadExitCode) > 0) return;  // Esc or ^Q

  std::string fragments[3];
  for (int i = 0; i < 3; ++i) fragments[i] = NormaliseFragment(typed[i]);
  screen::ClearEol(1, 23);
  if (fragments[0].empty()) {
    screen::SayAt(19, 17, kNoFirstFragment);
    screen::PaintAttr(14, 17, 46, state.AlertFg, state.AlertBg);
    screen::WaitKey();
    return;
  }
  screen::SayAt(10, 17, cp437("Fragmente werden gesucht"));
  ClearFoundCas();
  PassProgress progress;
  progress.started = OpenSearchScale;
  progress.found = ShowFoundCount;
  progress.advanced = AdvanceSearchScale;
  PassResult result =
      FragmentPass(fragments[0], fragments[1], fragments[2], exact, kFoundSlots, progress);
  windows::CloseScale();
  EndSearch(result, {10, 17, cp437("Bitte andere Fragmente suchen"), kFragmentsNotFound,
                     cp437(" Substanzen mit diesen Fragmenten gefunden")});
}

}  // namespace app
