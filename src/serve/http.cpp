/*
 * Joins an error's JSON body by hand, relying on JsonString for the quotes around the message.
 */
#include "serve/http.h"

#include "platform/json_text.h"

namespace serve {

Response ErrorResponse(int status, std::string_view message) {
  Response response;
  response.status = status;
  response.body = "{\"status\": " + std::to_string(status) +
                  ", \"error\": " + platform::JsonString(message) + "}\n";
  return response;
}

}  // namespace serve
