// GET /api/sheet/{cas}: the substance sheet of one substance as the printer
// gets it, in UTF-8 text, as a download.
#pragma once

#include <string_view>

#include "serve/http.h"

namespace serve {

// rest is the CAS number, taken as /api/cas/ takes it; a number the
// database lacks, or one that is wrong, gets the error of /api/cas/.
Response SheetAnswer(const Request& request, std::string_view rest);

}  // namespace serve
