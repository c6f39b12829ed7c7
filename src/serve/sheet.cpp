#include "serve/sheet.h"

#include <string>

#include "app/printouts.h"
#include "chemistry/chemistry.h"
#include "serve/api.h"

namespace serve {

Response SheetAnswer(const Request& request, std::string_view rest) {
  if (!request.arguments.empty()) return ErrorResponse(400, "/api/sheet/ takes no arguments");
  // The number is read, checked and looked up as by /api/cas/, with its
  // answers when it is wrong or missing.
  Response found = CasAnswer(request, rest);
  if (found.status != 200) return found;
  std::string cas = chemistry::CasShape(std::string(rest)).stored;
  Response response;
  response.type = "text/plain; charset=utf-8";
  response.body = app::SheetUtf8(cas);
  cas.erase(0, cas.find_first_not_of(' '));
  response.headers.emplace_back("Content-Disposition",
                                "attachment; filename=\"vorelis-" + cas + ".txt\"");
  return response;
}

}  // namespace serve
