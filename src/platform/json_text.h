// Strings of the JSON the program writes.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The UTF-8 text as a JSON string in quotes: quote, backslash and the
// control codes below 20h escaped, everything else as it is.
void AppendJsonString(std::string& out, std::string_view utf8);
std::string JsonString(std::string_view utf8);

}  // namespace platform
