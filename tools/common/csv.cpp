#include "csv.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace dbtools {

namespace {

constexpr std::size_t kReadSize = 1 << 16;

// The byte k places ahead, or -1 at the end of the input.
int Peek(CsvReader& r, std::size_t k = 0) {
  while (r.pos + k >= r.buffer.size()) {
    if (r.at_end || r.fd < 0) return -1;
    // Drop what has been read, keep what is still ahead.
    r.buffer.erase(0, r.pos);
    r.base += static_cast<off_t>(r.pos);
    r.pos = 0;
    std::size_t have = r.buffer.size();
    r.buffer.resize(have + kReadSize);
    ssize_t n;
    do n = read(r.fd, r.buffer.data() + have, kReadSize);
    while (n < 0 && errno == EINTR);
    if (n <= 0) {
      if (n < 0) r.read_error = std::strerror(errno);
      r.buffer.resize(have);
      r.at_end = true;
      return -1;
    }
    r.buffer.resize(have + static_cast<std::size_t>(n));
    r.bytes_read += static_cast<unsigned long long>(n);
  }
  return static_cast<unsigned char>(r.buffer[r.pos + k]);
}

off_t Offset(const CsvReader& r) {
  return r.base + static_cast<off_t>(r.pos);
}

// Goes back to an earlier offset of the input; false when the input cannot
// be read again (a pipe).
bool SeekTo(CsvReader& r, off_t offset) {
  if (offset >= r.base && offset <= r.base + static_cast<off_t>(r.buffer.size())) {
    r.pos = static_cast<std::size_t>(offset - r.base);
    return true;
  }
  if (r.fd < 0 || lseek(r.fd, offset, SEEK_SET) != offset) return false;
  r.buffer.clear();
  r.pos = 0;
  r.base = offset;
  r.at_end = false;
  return true;
}

// Length of a line end (LF or CRLF) at the reader's position, 0 if none.
std::size_t LineEnd(CsvReader& r) {
  int c = Peek(r);
  if (c == '\n') return 1;
  if (c == '\r' && Peek(r, 1) == '\n') return 2;
  return 0;
}

// Passes over the rest of the physical line and its end.
void SkipLine(CsvReader& r) {
  for (int c; (c = Peek(r)) >= 0;) {
    if (std::size_t le = LineEnd(r)) {
      r.pos += le;
      ++r.line;
      return;
    }
    ++r.pos;
  }
}

// Adds a byte to the field; false once the field would grow past its limit.
// Fields beyond kMaxCsvFields are only counted, but held to the same limit.
bool AddByte(std::size_t& length, std::string* field, char c) {
  if (++length > kMaxCsvFieldBytes) return false;
  if (field) *field += c;
  return true;
}

}  // namespace

bool OpenCsv(CsvReader& r, const std::string& path, std::string& error) {
  r = CsvReader{};
  // Without waiting for a writer at a FIFO: anything but a regular file is
  // refused, since a pipe or a device may never end.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    error = path + (S_ISDIR(st.st_mode) ? " is a directory" : " is not a regular file") +
            ", not a CSV file";
    return false;
  }
  r.fd = fd;
  if (Peek(r) == 0xEF && Peek(r, 1) == 0xBB && Peek(r, 2) == 0xBF) r.pos = 3;
  if (!r.read_error.empty()) {
    error = "cannot read " + path + ": " + r.read_error;
    CloseCsv(r);
    return false;
  }
  return true;
}

void CloseCsv(CsvReader& r) {
  if (r.fd >= 0) close(r.fd);
  r.fd = -1;
}

CsvReader CsvFromText(std::string text) {
  CsvReader r;
  r.buffer = std::move(text);
  r.bytes_read = r.buffer.size();
  r.at_end = true;
  if (r.buffer.compare(0, 3, "\xEF\xBB\xBF") == 0) r.pos = 3;  // spreadsheet exports
  return r;
}

CsvStep NextCsvRow(CsvReader& r, CsvRow& row, int& problem_line, std::string& problem) {
  for (;;) {
    if (Peek(r) < 0) return CsvStep::kEnd;
    row.line = r.line;
    row.fields.clear();
    row.field_count = 0;
    bool quoted_any = false;
    auto fail = [&](int at, const char* message, bool skip_line) {
      problem_line = at;
      problem = message;
      if (skip_line) SkipLine(r);
      return CsvStep::kProblem;
    };
    for (;;) {  // one field per pass
      std::string* field = nullptr;
      if (row.field_count++ < kMaxCsvFields) field = &row.fields.emplace_back();
      std::size_t length = 0;
      // A field past its limit ends the reading: the input is no CSV file of
      // this database, and it may not end at all.
      auto overlong = [&] {
        r.at_end = true;
        r.buffer.clear();
        r.pos = 0;
        problem_line = row.line;
        problem = "a field is longer than " + std::to_string(kMaxCsvFieldBytes) +
                  " bytes; the rest of the file is not read";
        return CsvStep::kProblem;
      };
      if (Peek(r) == '"') {
        quoted_any = true;
        const int opened = r.line;
        off_t after_opened = -1;  // where the next line starts
        ++r.pos;
        for (;;) {
          int c = Peek(r);
          if (c < 0) {
            // Everything after the opening quote was taken as the field; go
            // on with the line after it.
            if (after_opened >= 0 && SeekTo(r, after_opened)) r.line = opened + 1;
            return fail(opened, "quoted field is not closed", false);
          }
          if (c == '"') {
            if (Peek(r, 1) == '"') {
              if (!AddByte(length, field, '"')) return overlong();
              r.pos += 2;
              continue;
            }
            ++r.pos;
            break;
          }
          if (std::size_t le = LineEnd(r)) {
            if (!AddByte(length, field, '\n')) return overlong();
            r.pos += le;
            ++r.line;
            if (after_opened < 0) after_opened = Offset(r);
            continue;
          }
          if (!AddByte(length, field, static_cast<char>(c))) return overlong();
          ++r.pos;
        }
        if (Peek(r) >= 0 && Peek(r) != ',' && !LineEnd(r))
          return fail(r.line, "unexpected character after the closing quote of a field", true);
      } else {
        for (int c; (c = Peek(r)) >= 0 && c != ',' && !LineEnd(r);) {
          if (c == '"')
            return fail(r.line,
                        "quote inside an unquoted field (put the field in quotes and double the "
                        "quote)",
                        true);
          if (!AddByte(length, field, static_cast<char>(c))) return overlong();
          ++r.pos;
        }
      }
      if (Peek(r) == ',') {
        ++r.pos;
        continue;
      }
      if (std::size_t le = LineEnd(r)) {
        r.pos += le;
        ++r.line;
      }
      break;
    }
    bool empty_line = row.field_count == 1 && row.fields[0].empty() && !quoted_any;
    if (!empty_line) return CsvStep::kRow;
  }
}

}  // namespace dbtools
