#include "import.h"

namespace importer {

bool ParseCsv(const std::string& text, std::vector<CsvRow>& rows, Problem& problem) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;  // byte-order mark of spreadsheet exports
  int line = 1;
  auto fail = [&](int at, std::string message) {
    problem.line = at;
    problem.message = std::move(message);
    return false;
  };
  // A line end is LF or CRLF; returns its length at position p (0 if none).
  auto line_end = [&](std::size_t p) -> std::size_t {
    if (p < n && text[p] == '\n') return 1;
    if (p + 1 < n && text[p] == '\r' && text[p + 1] == '\n') return 2;
    return 0;
  };
  while (i < n) {
    CsvRow row;
    row.line = line;
    bool quoted_any = false;
    for (;;) {  // one field per pass
      std::string field;
      if (i < n && text[i] == '"') {
        quoted_any = true;
        int opened = line;
        ++i;
        for (;;) {
          if (i >= n) return fail(opened, "quoted field is not closed");
          if (text[i] == '"') {
            if (i + 1 < n && text[i + 1] == '"') {
              field += '"';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          if (std::size_t le = line_end(i)) {
            field += '\n';
            i += le;
            ++line;
            continue;
          }
          field += text[i++];
        }
        if (i < n && text[i] != ',' && !line_end(i))
          return fail(line, "unexpected character after the closing quote of a field");
      } else {
        while (i < n && text[i] != ',' && !line_end(i)) {
          if (text[i] == '"')
            return fail(line,
                        "quote inside an unquoted field (put the field in quotes and "
                        "double the quote)");
          field += text[i++];
        }
      }
      row.fields.push_back(std::move(field));
      if (i < n && text[i] == ',') {
        ++i;
        continue;
      }
      if (std::size_t le = line_end(i)) {
        i += le;
        ++line;
      }
      break;
    }
    bool empty_line = row.fields.size() == 1 && row.fields[0].empty() && !quoted_any;
    if (!empty_line) rows.push_back(std::move(row));
  }
  return true;
}

}  // namespace importer
