// F1 of the main menu: the substances with a trivial name that contains up
// to three fragments, case ignored, in any order. In the reduced search
// everything but letters and blanks is first taken out of each name.
#pragma once

#include "app/name_match.h"

namespace app {

void FragmentSearch();
// Before-edit procedure of the four fields: the prompt line of the field
// being entered.
void FragmentPrompt();

}  // namespace app
