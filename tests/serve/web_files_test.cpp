// The files of the web page as the program serves them: the bytes of the
// sources in src/serve/web, each with its type, at its one address and at
// no other; nothing else of the folder is reachable.
#include "serve/web_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "serve/routes.h"

namespace {

std::string Source(const std::string& name) {
  std::ifstream in(std::string(VORELIS_SOURCE_DIR) + "/src/serve/web/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

struct FileCase {
  const char* path;
  const char* source;  // empty: no file
  const char* type;
};

TEST(WebFiles, EachAtItsAddressAsItsSource) {
  const FileCase cases[] = {
      {"/", "index.html", "text/html; charset=utf-8"},
      {"/app.js", "app.js", "text/javascript; charset=utf-8"},
      {"/style.css", "style.css", "text/css; charset=utf-8"},
      {"/favicon.svg", "favicon.svg", "image/svg+xml"},
      // The page has one address; the build's files are none of the page's.
      {"/index.html", "", ""},
      {"/web.cmake", "", ""},
      {"/embed.cmake", "", ""},
      {"/app.js/", "", ""},
      {"//app.js", "", ""},
      {"/../web/app.js", "", ""},
      {"/APP.JS", "", ""},
      {"app.js", "", ""},
      {"", "", ""},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.path);
    std::optional<serve::WebFile> file = serve::FindWebFile(c.path);
    ASSERT_EQ(file.has_value(), *c.source != '\0');
    if (!file) continue;
    std::string source = Source(c.source);
    ASSERT_FALSE(source.empty());
    EXPECT_EQ(file->body, source);
    EXPECT_STREQ(file->contentType, c.type);
  }
}

TEST(WebFiles, ServedThroughTheRoutes) {
  for (const char* path : {"/", "/app.js", "/style.css", "/favicon.svg"}) {
    SCOPED_TRACE(path);
    std::string_view rest;
    const serve::Route* route = serve::FindRoute(path, rest);
    ASSERT_NE(route, nullptr);
    EXPECT_FALSE(route->database);
    serve::Request request{"GET", path, {{"unused", "1"}}};
    serve::Response response = route->answer(request, rest);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, std::string(serve::FindWebFile(path)->body));
    EXPECT_EQ(response.type, serve::FindWebFile(path)->contentType);
  }
}

// The page refers only to its own files, and holds no script or style of
// its own that a policy of default-src 'self' would refuse.
TEST(WebFiles, PageNeedsNothingButItsOwnFiles) {
  std::string page(serve::FindWebFile("/")->body);
  for (const char* reference : {"src=\"/app.js\"", "href=\"/style.css\"", "href=\"/favicon.svg\""})
    EXPECT_NE(page.find(reference), std::string::npos) << reference;
  for (const char* outside :
       {"http:", "https:", "//", "<style", " style=", " onclick=", "<script>"})
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
}

}  // namespace
