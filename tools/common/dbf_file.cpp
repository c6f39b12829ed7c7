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

unsigned U16(std::string_view b, std::size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8;
}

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

// The record buffer holds a real for a number with decimals, whatever its
// width; a text keeps its width.
bool Agrees(const DbfField& f, const app::FieldLayout& l) {
  if (l.type != 'N') return f.type == l.type && f.width == l.width;
  return IsNumber(f.type) && f.decimals > 0;
}

std::string Expected(const app::FieldLayout& l) {
  if (l.type == 'N') return "a number with decimals";
  return "a " + Describe(l.type, l.width, l.decimals);
}

}  // namespace

bool ReadDbfHeader(std::string_view b, DbfHeader& h, std::string& error) {
  h = DbfHeader{};
  if (b.size() < 32) {
    error = "the file is too short for a dBASE header";
    return false;
  }
  h.version = static_cast<uint8_t>(b[0]);
  if (h.version != 0x03 && h.version != 0x83 && h.version != 0x8B) {
    error = "not a dBASE III file (version byte " + std::to_string(h.version) + ")";
    return false;
  }
  h.records = static_cast<uint32_t>(U16(b, 4) | U16(b, 6) << 16);
  h.header_length = U16(b, 8);
  h.record_length = U16(b, 10);
  if (h.header_length > b.size()) {
    error = "the header is " + std::to_string(h.header_length) + " bytes long, the file only " +
            std::to_string(b.size());
    return false;
  }
  std::size_t at = 32, offset = 1;
  for (; at < h.header_length && b[at] != '\x0D'; at += 32) {
    if (at + 32 > h.header_length) break;
    DbfField f;
    std::string_view name = b.substr(at, 11);
    f.name = std::string(name.substr(0, std::min(name.find('\0'), std::size_t{10})));
    f.type = b[at + 11];
    f.width = static_cast<uint8_t>(b[at + 16]);
    f.decimals = static_cast<uint8_t>(b[at + 17]);
    f.offset = offset;
    offset += static_cast<std::size_t>(f.width);
    h.fields.push_back(f);
  }
  if (at >= h.header_length || b[at] != '\x0D') {
    error = "the field list has no end mark within the header";
    return false;
  }
  if (offset != h.record_length) {
    error = "the record length is " + std::to_string(h.record_length) + ", the fields add up to " +
            std::to_string(offset);
    return false;
  }
  return true;
}

std::vector<std::string> LayoutProblems(const DbfHeader& h,
                                        std::span<const app::FieldLayout> layout) {
  std::vector<std::string> problems;
  if (h.fields.size() != layout.size())
    problems.push_back("the file has " + std::to_string(h.fields.size()) + " fields, expected " +
                       std::to_string(layout.size()));
  for (std::size_t k = 0; k < h.fields.size() && k < layout.size(); ++k) {
    const DbfField& f = h.fields[k];
    const app::FieldLayout& l = layout[k];
    if (Agrees(f, l)) continue;
    problems.push_back("field " + std::to_string(k + 1) + " (" + f.name + ") is a " +
                       Describe(f.type, f.width, f.decimals) + ", expected " + Expected(l) + " (" +
                       l.name + ")");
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
