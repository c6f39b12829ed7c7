// Fields of the CSV files the program and its tools write.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// A field for a CSV file: in quotes when it holds a comma, a quote, a line
// break or a leading or trailing blank.
void AppendCsvField(std::string& out, std::string_view field);

}  // namespace platform
