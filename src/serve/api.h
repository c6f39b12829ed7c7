// The answers of the API: the queries of the program over HTTP, each the
// same as the query of the same input, and /api, the page that describes
// them.
#pragma once

#include <string_view>

#include "serve/http.h"

namespace serve {

// GET /api/cas/{cas}, /api/formula/{formula}: rest is the CAS number or the
// formula. GET /api/name?q=...: up to three q, with reduced, fold, limit.
Response CasAnswer(const Request& request, std::string_view rest);
Response FormulaAnswer(const Request& request, std::string_view rest);
Response NameAnswer(const Request& request, std::string_view rest);
// GET /api/info: the database's date and counts, the program's version.
Response InfoAnswer(const Request& request, std::string_view rest);
// GET /api: the page that describes the API.
Response ApiPage(const Request& request, std::string_view rest);

}  // namespace serve
