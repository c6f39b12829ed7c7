// vorelis-check: the checks of a database directory. Every problem is
// written to standard output as "FILE:RECORD: message" (a node number for
// an index file; "FILE: message" for the file as a whole).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/layout.h"
#include "dbf_file.h"
#include "progress.h"

namespace check {

struct Checker {
  std::string dir;
  uint64_t problems = 0;
  dbtools::Progress* progress = nullptr;
};

void Report(Checker& c, const std::string& file, uint64_t record, const std::string& message);

// A data file as read for the checks; usable when its header and layout are
// sound and it holds every record its header counts. Its fields are where
// its header puts them (the molar mass may have any width).
struct DataFile {
  std::string shown;  // the path as problems name it
  std::string found;  // its name in the directory; empty when it is missing
  std::string error;  // why it could not be read; empty when it is mapped
  dbtools::MappedFile bytes;
  dbf::FileHeader header;
  uint32_t records =
      0;  // the whole records the checks read: all counted, or those a cut file holds
  bool usable = false;
  // The bytes of record r (from 1).
  const char* Record(uint32_t r) const {
    return bytes.data + header.headerLength + std::size_t{r - 1} * header.recordLength;
  }
  // Field k of record r (from 1), all its stored characters.
  std::string_view Field(uint32_t r, std::size_t k) const {
    const dbf::FieldDescriptor& f = header.fields[k];
    return {Record(r) + f.Offset, f.Length};
  }
  // The key of record r (from 1): its CAS number, the first field of both
  // files.
  std::string_view Key(uint32_t r) const {
    static_assert(app::kChstCasNr == 0 && app::kChtrCasNr == 0);
    return Field(r, app::kChstCasNr);
  }
};

// An index file of the directory, mapped.
struct IndexFile {
  std::string found;  // its name in the directory; empty when there is none
  std::string error;  // why it could not be read; empty when it is mapped
  dbtools::MappedFile bytes;
};

// The files are all mapped first, under the directory's lock, so that they
// are of one database whatever an import does meanwhile; what is found
// about them is reported when each is checked.
void MapDataFile(const Checker& c, const char* name, DataFile& f);
void MapIndexFile(const Checker& c, std::string_view name, IndexFile& f);

// Checks CHST.DBF and CHTR.DBF of the directory, as mapped: layout,
// records, and the names against the substances.
void CheckDataFiles(Checker& c, DataFile& chst, DataFile& chtr);
// Checks the index file of a data file when the directory holds one.
void CheckIndexFile(Checker& c, const DataFile& data, const IndexFile& index);

// The path of a file of the directory as problems name it.
std::string Shown(const Checker& c, const std::string& name);

}  // namespace check
