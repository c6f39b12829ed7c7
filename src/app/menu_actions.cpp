// What the start sequence and the menu keys run: each part of the program
// that provides one of these procedures enters it here.
#include "app/cas_search.h"
#include "app/database.h"
#include "app/formula_search.h"
#include "app/fragment_search.h"
#include "app/info_pages.h"
#include "app/menu.h"
#include "app/update_form.h"

namespace app {

const MenuActions kProgramMenuActions = {
    .DatabaseInit = DatabaseInit,
    .FragmentSearch = FragmentSearch,
    .CasSearch = CasSearch,
    .FormulaSearch = FormulaSearch,
    .UpdateForm = UpdateForm,
    .UsagePages = UsagePages,
    .DescriptionPages = DescriptionPages,
};

}  // namespace app
