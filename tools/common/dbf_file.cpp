#include "dbf_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"

namespace dbtools {

namespace {

void Put16(std::string& s, std::size_t at, unsigned v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

bool IsNumber(char type) {
  return type == 'N' || type == 'F';
}

std::string Describe(char type, int width, int decimals) {
  std::string s = type == 'C'   ? "text"
                  : type == 'N' ? "number"
                  : type == 'F' ? "float number"
                                : std::string("type ") + type;
  s += " of width " + std::to_string(width);
  if (IsNumber(type)) s += " with " + std::to_string(decimals) + " decimals";
  return s;
}

std::string Expected(const app::FieldLayout& l) {
  if (l.type == 'N') return "a number with decimals";
  return "a " + Describe(l.type, l.width, l.decimals);
}

}  // namespace

bool ReadDbfHeader(std::string_view bytes, dbf::FileHeader& h, std::string& error) {
  using dbf::HeaderFault;
  auto n = [](std::size_t v) { return std::to_string(v); };
  HeaderFault fault =
      dbf::ReadFileHeader({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, h);
  switch (fault) {
    case HeaderFault::kNone:
      return true;
    case HeaderFault::kTooShort:
      error = "the file is too short for a dBASE header";
      break;
    case HeaderFault::kVersion:
      error = "not a dBASE III or II file (version byte " + n(h.version) + ")";
      break;
    case HeaderFault::kRecordCount:
      error = "the header counts more records than VORELIS reads (2147483647)";
      break;
    case HeaderFault::kHeaderLength:
      error = "the header is " + n(h.headerLength) + " bytes long, " +
              (h.headerLength > bytes.size()
                   ? "the file only " + n(bytes.size())
                   : "more than the " + n(dbf::kMaxHeaderRead) + " VORELIS reads");
      break;
    case HeaderFault::kRecordLength:
      error = "the record length is 0";
      break;
    case HeaderFault::kNoEndMark:
      error = "the field list has no end mark within the header";
      break;
    case HeaderFault::kTooManyFields:
      error = "more than " + n(dbf::kMaxFields) + " fields";
      break;
    case HeaderFault::kFieldType: {
      const dbf::FieldDescriptor& f = h.fields[h.fieldCount - 1];
      error = "field " + n(std::size_t(h.fieldCount)) + " (" + f.FieldName + ") has the type '" +
              std::string(1, f.Type) + "', which is no field type of dBASE";
      break;
    }
    case HeaderFault::kFieldsPastRecord: {
      std::size_t needed = 1;
      for (const dbf::FieldDescriptor& f : h.Fields()) needed += f.Length;
      error = "the record length is " + n(h.recordLength) + ", the fields need " + n(needed);
      break;
    }
  }
  return false;
}

std::vector<std::string> LayoutProblems(const dbf::FileHeader& h,
                                        std::span<const app::FieldLayout> layout) {
  std::vector<std::string> problems;
  app::LayoutDifferences d = app::CompareLayout(h.Fields(), layout);
  if (d.count)
    problems.push_back("the file has " + std::to_string(h.fieldCount) + " fields, expected " +
                       std::to_string(layout.size()));
  for (std::size_t k : d.fields) {
    const dbf::FieldDescriptor& f = h.fields[k];
    const app::FieldLayout& l = layout[k];
    problems.push_back("field " + std::to_string(k + 1) + " (" + f.FieldName + ") is a " +
                       Describe(f.Type, f.Length, f.DecimalCount) + ", expected " + Expected(l) +
                       " (" + l.name + ")");
  }
  return problems;
}

std::string DbfHeaderBytes(std::span<const app::FieldLayout> layout, std::size_t records,
                           Date date) {
  const std::size_t header_length = app::FileHeaderLength(layout);
  std::string h(header_length, '\0');
  h[0] = 0x03;  // dBASE III, no memo file
  h[1] = static_cast<char>(date.year - 1900);
  h[2] = static_cast<char>(date.month);
  h[3] = static_cast<char>(date.day);
  for (int k = 0; k < 4; ++k) h[4 + k] = static_cast<char>((records >> (8 * k)) & 0xFF);
  Put16(h, 8, static_cast<unsigned>(header_length));
  Put16(h, 10, static_cast<unsigned>(app::FileRecordLength(layout)));
  h[29] = 0x01;  // language driver: code page 437, for readers that look at it
  for (std::size_t k = 0; k < layout.size(); ++k) {
    std::size_t at = 32 + 32 * k;
    std::memcpy(&h[at], layout[k].name, std::strlen(layout[k].name));
    h[at + 11] = layout[k].type;
    h[at + 16] = static_cast<char>(layout[k].width);
    h[at + 17] = static_cast<char>(layout[k].decimals);
  }
  h[header_length - 1] = 0x0D;
  return h;
}

bool MapFile(const std::string& path, MappedFile& file, std::string& error) {
  file = MappedFile{};
  // Without waiting at a FIFO for a writer: only a regular file is mapped.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = S_ISDIR(st.st_mode) ? "is a directory" : "not a regular file";
    close(fd);
    return false;
  }
  if (st.st_size > 0) {
    void* p = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED) {
      error = std::strerror(errno);
      close(fd);
      return false;
    }
    madvise(p, static_cast<std::size_t>(st.st_size), MADV_SEQUENTIAL);
    file.data = static_cast<const char*>(p);
    file.size = static_cast<std::size_t>(st.st_size);
  }
  close(fd);
  return true;
}

void UnmapFile(MappedFile& file) {
  if (file.data) munmap(const_cast<char*>(file.data), file.size);
  file = MappedFile{};
}

std::string FindAnyCase(const std::string& dir, std::string_view name) {
  DIR* d = opendir(dir.c_str());
  if (!d) return {};
  std::string found;
  while (dirent* e = readdir(d)) {
    std::string_view entry = e->d_name;
    if (!platform::SameNameIgnoringCase(entry, name)) continue;
    if (entry == name || found.empty()) found = entry;
  }
  closedir(d);
  return found;
}

}  // namespace dbtools
