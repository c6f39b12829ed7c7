// A request as the routes see it and the response they give: plain values,
// free of the HTTP library.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace serve {

struct Request {
  std::string method;  // GET or HEAD: the only ones that reach a route
  std::string path;    // percent-decoded, valid UTF-8 without NUL
  // The arguments of the query string in their order, decoded as the path.
  std::vector<std::pair<std::string, std::string>> arguments;
};

struct Response {
  int status = 200;
  std::string type = "application/json; charset=utf-8";
  std::string body;
  // Beyond those every response has (Content-Type, the security headers).
  std::vector<std::pair<std::string, std::string>> headers;
};

// An error as the API gives it: the status and a JSON object with the
// program's message, {"status": 404, "error": "..."}.
Response ErrorResponse(int status, std::string_view message);

// Reads the target of a request as it was sent (the path and the query
// string, percent-encoded; a '+' in the query string a blank) into the path
// and the arguments of request. The problem for a 400 answer, or empty: an
// escape that is none, a NUL, text that is not UTF-8.
std::string ReadTarget(std::string_view target, Request& request);

}  // namespace serve
