#include "serve/routes.h"

#include "serve/api.h"

namespace serve {

namespace {

// The paths the service answers. Nothing here names a file: every answer is
// made by the program.
constexpr Route kRoutes[] = {
    {"/api", false, ApiPage},
    {"/api/info", true, InfoAnswer},
    {"/api/cas/", true, CasAnswer},
    {"/api/name", true, NameAnswer},
    {"/api/formula/", true, FormulaAnswer},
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
