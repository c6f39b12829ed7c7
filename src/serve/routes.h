// What the service answers at which path: one table, matched in its order.
#pragma once

#include <string_view>

#include "serve/http.h"

namespace serve {

struct Route {
  // The whole path, or, ending in '/', the start of the paths it answers
  // (the rest handed to answer).
  const char* path;
  // Whether answering reads the database: then the request is answered from
  // the files now in the directory, a replaced pair opened first.
  bool database;
  Response (*answer)(const Request& request, std::string_view rest);
};

// The route of a path, nullptr when none answers it; rest is set to the
// part after a prefix route's path.
const Route* FindRoute(std::string_view path, std::string_view& rest);

}  // namespace serve
