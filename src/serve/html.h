// HTML the service writes: every text put into it escaped.
#pragma once

#include <string>
#include <string_view>

namespace serve {

// The UTF-8 text as HTML text or as an attribute value in double quotes:
// & < > " ' as character references.
void AppendHtml(std::string& out, std::string_view utf8);
std::string Html(std::string_view utf8);

// The page at /api that describes the API.
std::string ApiPageHtml();

}  // namespace serve
