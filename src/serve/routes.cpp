#include "serve/routes.h"

#include "serve/api.h"
#include "serve/sheet.h"
#include "serve/web_files.h"

namespace serve {

namespace {

// The paths the service answers. Nothing here names a file: every answer is
// made by the program, the web page's files compiled into it.
constexpr Route kRoutes[] = {
    {"/api", false, ApiPage},
    {"/api/info", true, InfoAnswer},
    {"/api/cas/", true, CasAnswer},
    {"/api/name", true, NameAnswer},
    {"/api/formula/", true, FormulaAnswer},
    {"/api/sheet/", true, SheetAnswer},
    {"/", false, WebFileAnswer},
    {"/app.js", false, WebFileAnswer},
    {"/style.css", false, WebFileAnswer},
    {"/favicon.svg", false, WebFileAnswer},
};

}  // namespace

const Route* FindRoute(std::string_view path, std::string_view& rest) {
  for (const Route& route : kRoutes) {
    std::string_view p = route.path;
    bool prefix = p.size() > 1 && p.back() == '/';
    if (!prefix && path == p) {
      rest = {};
      return &route;
    }
    if (prefix && path.size() > p.size() && path.starts_with(p)) {
      rest = path.substr(p.size());
      return &route;
    }
  }
  return nullptr;
}

}  // namespace serve
