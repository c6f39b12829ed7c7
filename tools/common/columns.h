// The columns of the two CSV files of a database, in the order of the
// fields of CHST.DBF and CHTR.DBF.
#pragma once

#include <string>
#include <vector>

namespace dbtools {

extern const std::vector<std::string> kSubstanceColumns;
extern const std::vector<std::string> kNameColumns;

// The header row: the column names joined by commas.
std::string HeaderRow(const std::vector<std::string>& columns);

}  // namespace dbtools
