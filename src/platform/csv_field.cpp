/*
 * Scans the field first, then appends it bare or quoted; separators are left to the caller.
 */
#include "platform/csv_field.h"

namespace platform {

void AppendCsvField(std::string& out, std::string_view field) {
  bool quote = !field.empty() && (field.front() == ' ' || field.back() == ' ');
  for (char c : field)
    if (c == ',' || c == '"' || c == '\n' || c == '\r') quote = true;
  if (!quote) {
    out += field;
    return;
  }
  out += '"';
  for (char c : field) {
    // Doubled inside quotes: a"b becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace platform
