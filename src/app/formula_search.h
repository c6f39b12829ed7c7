// F3 of the main menu: the substances stored with exactly the molecular
// formula typed, in the database's own notation (C2 H6 O).
#pragma once

namespace app {

void FormulaSearch();

}  // namespace app
