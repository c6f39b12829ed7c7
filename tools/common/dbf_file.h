// The dBASE III data files of the database as the tools read and write
// them: the header, the field list against the program's record layout, and
// the file's bytes mapped for reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/layout.h"

namespace dbtools {

struct Date {
  int year, month, day;
};

struct DbfField {
  std::string name;
  char type = 0;
  int width = 0;
  int decimals = 0;
  std::size_t offset = 0;  // of its first byte within a record (the deleted flag is 0)
};

struct DbfHeader {
  uint8_t version = 0;
  uint32_t records = 0;
  std::size_t header_length = 0, record_length = 0;
  std::vector<DbfField> fields;
};

// The header of a dBASE III file from its first bytes; false with a message
// when it is not one (version, lengths, the end of the field list).
bool ReadDbfHeader(std::string_view bytes, DbfHeader& header, std::string& error);

// How the field list differs from the layout in types, widths, decimals and
// order (names are free); one text per difference, none when it matches. A
// number of the layout (the molar mass) matches N or F of any width with at
// least one decimal, as the program reads it; a text must have its width.
std::vector<std::string> LayoutProblems(const DbfHeader& header,
                                        std::span<const app::FieldLayout> layout);

// The header of a file with the layout and that many records, written on
// date: version 03h, code page 437 as language driver, the end mark 0Dh.
std::string DbfHeaderBytes(std::span<const app::FieldLayout> layout, std::size_t records,
                           Date date);

// A whole file mapped read-only (an empty file maps to an empty view).
struct MappedFile {
  const char* data = nullptr;
  std::size_t size = 0;
  std::string_view view() const { return {data, size}; }
};
bool MapFile(const std::string& path, MappedFile& file, std::string& error);
void UnmapFile(MappedFile& file);

// The file in dir whose name equals name ignoring case (the program opens
// its files so); the exact spelling when there is one; empty when none.
std::string FindAnyCase(const std::string& dir, std::string_view name);

}  // namespace dbtools
