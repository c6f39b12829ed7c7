// Test helper: writes dBASE III files from a field list and rows, and a
// scratch directory per test. Header-only so that every test folder can use
// it as "dbf/dbf_fixture.h".
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace dbf_fixture {

struct Field {
  std::string name;
  char type = 'C';  // C N F D L M
  int length = 10;
  int decimals = 0;
};

// One record: a text per field. A text shorter than the field is padded as a
// dBASE program stores it: C, D and L left-aligned, N, F and M right-aligned;
// a longer one is cut.
struct Row {
  std::vector<std::string> values;
  bool deleted = false;
};

struct HeaderOptions {
  uint8_t version = 0x03;
  int year = 124;  // year - 1900 as stored
  int month = 3;
  int day = 14;
  int64_t recordCount = -1;   // -1: the number of rows
  int headerLength = -1;      // -1: as the field list needs
  int recordLength = -1;      // -1: 1 + the sum of the field lengths
  bool endOfFileMark = true;  // a 1Ah byte after the last record
};

inline void PutLe(std::string& bytes, std::size_t at, uint64_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

inline std::string FieldText(const Field& f, const std::string& value) {
  std::string text = value.substr(0, static_cast<std::size_t>(f.length));
  std::string pad(static_cast<std::size_t>(f.length) - text.size(), ' ');
  bool right = f.type == 'N' || f.type == 'F' || f.type == 'M';
  return right ? pad + text : text + pad;
}

// The bytes of a dBASE III file (version, date, count and lengths as given).
inline std::string DbfImage(const std::vector<Field>& fields, const std::vector<Row>& rows,
                            const HeaderOptions& options = {}) {
  int recordLength = 1;
  for (const Field& f : fields) recordLength += f.length;
  int headerLength = 32 + 32 * static_cast<int>(fields.size()) + 1;
  if (options.headerLength >= 0) headerLength = options.headerLength;
  if (options.recordLength >= 0) recordLength = options.recordLength;
  int64_t count = options.recordCount >= 0 ? options.recordCount : int64_t(rows.size());

  std::string bytes(32, '\0');
  bytes[0] = static_cast<char>(options.version);
  bytes[1] = static_cast<char>(options.year);
  bytes[2] = static_cast<char>(options.month);
  bytes[3] = static_cast<char>(options.day);
  PutLe(bytes, 4, static_cast<uint64_t>(count), 4);
  PutLe(bytes, 8, static_cast<uint64_t>(headerLength), 2);
  PutLe(bytes, 10, static_cast<uint64_t>(recordLength), 2);
  for (const Field& f : fields) {
    std::string d(32, '\0');
    for (std::size_t i = 0; i < f.name.size() && i < 10; ++i) d[i] = f.name[i];
    d[11] = f.type;
    d[16] = static_cast<char>(f.length);
    d[17] = static_cast<char>(f.decimals);
    bytes += d;
  }
  bytes += '\r';
  // A header length other than the natural one: pad with zero bytes, or cut.
  bytes.resize(static_cast<std::size_t>(headerLength), '\0');
  for (const Row& row : rows) {
    std::string record(1, row.deleted ? '*' : ' ');
    for (std::size_t i = 0; i < fields.size(); ++i) {
      record += FieldText(fields[i], i < row.values.size() ? row.values[i] : std::string());
    }
    record.resize(static_cast<std::size_t>(recordLength), ' ');
    bytes += record;
  }
  if (options.endOfFileMark) bytes += '\x1A';
  return bytes;
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The field list of one of the program's record layouts (app/layout.h), or of
// any list of entries with a name, type, width and decimals.
template <typename Layout>
std::vector<Field> FieldsOf(const Layout& layout) {
  std::vector<Field> fields;
  for (const auto& f : layout) fields.push_back({f.name, f.type, f.width, f.decimals});
  return fields;
}

// Writes the file and returns its path.
inline std::string WriteDbf(const std::string& path, const std::vector<Field>& fields,
                            const std::vector<Row>& rows, const HeaderOptions& options = {}) {
  WriteBytes(path, DbfImage(fields, rows, options));
  return path;
}

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorelis-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) != nullptr) path_ = name.data();
  }
  ~ScratchDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Makes dir the current directory. savedCwd receives the one before; the
// result is the directory's full name as the layers see it, empty on failure.
inline std::string EnterDir(const ScratchDir& dir, char (&savedCwd)[4096]) {
  if (dir.path().empty() || !::getcwd(savedCwd, sizeof savedCwd) ||
      ::chdir(dir.path().c_str()) != 0) {
    return {};
  }
  char here[4096];
  return ::getcwd(here, sizeof here) ? std::string(here) : std::string();
}

}  // namespace dbf_fixture
