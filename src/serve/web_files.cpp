/*
 * Answers requests for the web page from arrays embedded in the program. WebFileAnswer passes the
 * request's path to FindWebFile, which compares it with the embedded names and picks the content
 * type by extension; a path without a match becomes a 404.
 */
#include "serve/web_files.h"

#include <string>

namespace serve {

namespace {

constexpr std::string_view kPage = "index.html";

const char* ContentType(std::string_view name) {
  struct Type {
    std::string_view extension;
    const char* type;
  };
  static constexpr Type kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".svg", "image/svg+xml"},
  };
  // Case counts here: "x.JS" matches no entry and gets the general type for bytes below.
  for (const Type& t : kTypes)
    if (name.ends_with(t.extension)) return t.type;
  return "application/octet-stream";
}

}  // namespace

std::optional<WebFile> FindWebFile(std::string_view path) {
  if (!path.starts_with('/')) return std::nullopt;
  std::string_view name = path == "/" ? kPage : path.substr(1);
  // The page has one address, "/".
  if (path != "/" && name == kPage) return std::nullopt;
  for (std::size_t i = 0; i < kEmbeddedFileCount; ++i) {
    const EmbeddedFile& f = kEmbeddedFiles[i];
    if (name != f.name) continue;
    // The body is a view of the embedded bytes; WebFileAnswer copies them into its response.
    return WebFile{{reinterpret_cast<const char*>(f.data), f.size}, ContentType(name)};
  }
  return std::nullopt;
}

// Arguments are ignored, as a form sent without the script would send them.
Response WebFileAnswer(const Request& request, std::string_view) {
  std::optional<WebFile> file = FindWebFile(request.path);
  if (!file) return ErrorResponse(404, "nothing is at this path");
  Response response;
  response.type = file->contentType;
  response.body = std::string(file->body);
  return response;
}

}  // namespace serve
