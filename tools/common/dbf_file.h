// The dBASE III data files of the database as the tools read and write
// them: the header and the field list against the program's record layout,
// read and checked by the program's own code and worded for the tools, the
// header they write, and the file's bytes mapped for reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/layout.h"
#include "dbf/file_header.h"

namespace dbtools {

struct Date {
  int year, month, day;
};

// The header of a data file from its first bytes, read as the program reads
// it; false with a message when the program would refuse it.
bool ReadDbfHeader(std::string_view bytes, dbf::FileHeader& header, std::string& error);

// How the field list differs from the layout, as the program's start checks
// it (app::CompareLayout); one text per difference, none when it matches.
std::vector<std::string> LayoutProblems(const dbf::FileHeader& header,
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
