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
// sound and it holds every record its header counts.
struct DataFile {
  std::string shown;  // the path as problems name it
  dbtools::MappedFile bytes;
  dbtools::DbfHeader header;
  bool usable = false;
  // The bytes of record r (from 1).
  const char* Record(uint32_t r) const {
    return bytes.data + header.header_length + std::size_t{r - 1} * header.record_length;
  }
  // The key of record r (from 1): its CAS number, the first field of both
  // files.
  std::string_view Key(uint32_t r) const {
    static_assert(app::kChstCasNr == 0 && app::kChtrCasNr == 0);
    static_assert(app::kChstLayout[0].width == app::kChtrLayout[0].width);
    return {Record(r) + app::FileFieldOffset(app::kChstLayout, app::kChstCasNr),
            app::kChstLayout[app::kChstCasNr].width};
  }
};

// Opens and checks CHST.DBF and CHTR.DBF of the directory: layout, records,
// and the names against the substances.
void CheckDataFiles(Checker& c, DataFile& chst, DataFile& chtr);
// Checks the index file of a data file when the directory holds one.
void CheckIndexFile(Checker& c, const DataFile& data, std::string_view index_name);

// The path of a file of the directory as problems name it.
std::string Shown(const Checker& c, const std::string& name);

}  // namespace check
