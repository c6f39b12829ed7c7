// What a request is read as before any route sees it: the target decoded
// and refused where it holds a NUL, bytes that are not UTF-8 or an escape
// that is none; the route of a path; the address to listen on; HTML text.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include "serve/address.h"
#include "serve/html.h"
#include "serve/http.h"
#include "serve/routes.h"

namespace {

using Arguments = std::vector<std::pair<std::string, std::string>>;

struct TargetCase {
  const char* target;
  const char* path;
  Arguments arguments;
  const char* problem;  // empty: read
};

TEST(ReadTarget, DecodesOrRefuses) {
  const TargetCase cases[] = {
      {"/api/cas/64-17-5", "/api/cas/64-17-5", {}, ""},
      {"/api/formula/C2%20H6%20O", "/api/formula/C2 H6 O", {}, ""},
      // A '+' is a blank in the query string only.
      {"/a+b?q=%C3%A4thanol+rein&fold=1", "/a+b", {{"q", "äthanol rein"}, {"fold", "1"}}, ""},
      {"/api/name?q=a&&q=b&q&=x", "/api/name", {{"q", "a"}, {"q", "b"}, {"q", ""}, {"", "x"}}, ""},
      {"/api/name?q=a=b", "/api/name", {{"q", "a=b"}}, ""},
      {"/%2e%2e/%2E%2E/etc/passwd", "/../../etc/passwd", {}, ""},
      {"/api/cas/64-17-5%00", "", {}, "the request holds a NUL character"},
      {"/api/name?q=a%00b", "", {}, "the request holds a NUL character"},
      {"/api/name?q%00=a", "", {}, "the request holds a NUL character"},
      {"/api/name?q=%FF", "", {}, "the request holds text that is not UTF-8"},
      {"/api/name?q=%C3", "", {}, "the request holds text that is not UTF-8"},
      {"/api/name?q=%ED%A0%80", "", {}, "the request holds text that is not UTF-8"},
      {"/\xC3\x28", "", {}, "the request holds text that is not UTF-8"},
      {"/api/cas/%4", "", {}, "a '%' in the request starts no escape (%XX)"},
      {"/api/cas/%zz", "", {}, "a '%' in the request starts no escape (%XX)"},
      {"/api/name?q=50%", "", {}, "a '%' in the request starts no escape (%XX)"},
  };
  for (const TargetCase& c : cases) {
    serve::Request request;
    std::string problem = serve::ReadTarget(c.target, request);
    EXPECT_EQ(problem, c.problem) << c.target;
    if (*c.problem) continue;
    EXPECT_EQ(request.path, c.path) << c.target;
    EXPECT_EQ(request.arguments, c.arguments) << c.target;
  }
}

TEST(FindRoute, WholePathsAndPrefixes) {
  const struct {
    const char* path;
    const char* route;  // nullptr: none
    const char* rest;
  } cases[] = {
      {"/api", "/api", ""},
      {"/api/info", "/api/info", ""},
      {"/api/cas/64-17-5", "/api/cas/", "64-17-5"},
      {"/api/cas/../info", "/api/cas/", "../info"},
      {"/api/cas/", nullptr, ""},
      {"/api/cas", nullptr, ""},
      {"/api/info/", nullptr, ""},
      {"/API/info", nullptr, ""},
      {"//api/info", nullptr, ""},
      {"/../etc/passwd", nullptr, ""},
      {"", nullptr, ""},
  };
  for (const auto& c : cases) {
    std::string_view rest;
    const serve::Route* route = serve::FindRoute(c.path, rest);
    if (!c.route) {
      EXPECT_EQ(route, nullptr) << c.path;
      continue;
    }
    ASSERT_NE(route, nullptr) << c.path;
    EXPECT_STREQ(route->path, c.route) << c.path;
    EXPECT_EQ(rest, c.rest) << c.path;
  }
}

TEST(ParseListen, AddressesAndTheirUrls) {
  const struct {
    const char* text;
    const char* url;  // empty: refused
  } cases[] = {
      {"127.0.0.1:8437", "http://127.0.0.1:8437/"},
      {"0.0.0.0:0", "http://0.0.0.0:0/"},
      {"[::1]:65535", "http://[::1]:65535/"},
      {"[::]:80", "http://[::]:80/"},
      {"127.0.0.1:65536", ""},
      {"127.0.0.1:", ""},
      {"127.0.0.1", ""},
      {"::1:8437", ""},
      {"[::1]", ""},
      {"localhost:8437", ""},
      {"127.0.0.1:-1", ""},
      {"127.0.0.1:84x7", ""},
      {"[127.0.0.1]:80", ""},
  };
  for (const auto& c : cases) {
    serve::ListenAddress address;
    std::string problem = serve::ParseListen(c.text, address);
    if (!*c.url) {
      EXPECT_FALSE(problem.empty()) << c.text;
      continue;
    }
    EXPECT_EQ(problem, "") << c.text;
    EXPECT_EQ(serve::UrlOf(address.socket), c.url) << c.text;
  }
}

TEST(Html, EscapesEveryMarkupCharacter) {
  EXPECT_EQ(serve::Html("<script>alert('x')</script>"),
            "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;");
  EXPECT_EQ(serve::Html("\"><img src=x onerror=alert(1)>&amp;"),
            "&quot;&gt;&lt;img src=x onerror=alert(1)&gt;&amp;amp;");
  EXPECT_EQ(serve::Html("Äthanol"), "Äthanol");
}

TEST(ErrorResponse, IsJsonWithTheMessage) {
  serve::Response r = serve::ErrorResponse(400, "'64-17-6': CAS - Nummer ist \"fehlerhaft\"\n");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.type, "application/json; charset=utf-8");
  EXPECT_EQ(
      r.body,
      "{\"status\": 400, \"error\": \"'64-17-6': CAS - Nummer ist \\\"fehlerhaft\\\"\\u000a\"}\n");
}

}  // namespace
