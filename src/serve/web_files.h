// The files of the web page, compiled into the program from src/serve/web:
// the page is served by the program alone, without a file of its own
// on disk and without any other source.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "serve/http.h"

namespace serve {

// One file as the build embedded it (written by src/serve/web/embed.cmake).
struct EmbeddedFile {
  const char* name;  // its file name in src/serve/web
  const unsigned char* data;
  std::size_t size;
};
extern const EmbeddedFile kEmbeddedFiles[];
extern const std::size_t kEmbeddedFileCount;

struct WebFile {
  std::string_view body;
  const char* contentType;  // with its character set where it is text
};

// The file that a request path names: "/" is the page, "/app.js" its
// script, and so on. Nothing else is a file, and no path reaches the disk.
std::optional<WebFile> FindWebFile(std::string_view path);
// The answer for a path of the page's files: the file, or 404.
Response WebFileAnswer(const Request& request, std::string_view rest);

}  // namespace serve
